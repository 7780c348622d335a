// brelock-demo-folder FOLDER: writes the demo game's binary files (the level "level1" with its
// road, paths, checkpoints and scenery, the player car and three computer cars, the cars'
// engine, skid and nitro sounds) and its key bindings ("Actions.cfg", through the input
// manager's bindings writer) into FOLDER, then "files.txt", the list of every file in FOLDER
// with its size, which brelock-host checks with --files. The
// demo's other text files (config.cfg, race.lua, the skyscapes) are committed under demodata/
// and copied beside them by scripts/race.
#include "Sound/PWaveFile.h"
#include "app/PGameFileList.h"
#include "interface/PInputManager.h"
#include "platform/Result.h"
#include "writers/PDemoLevelWriter.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace
{
// The race's controls: action, label, key.
constexpr const char* kActions[][3] = {
    {"accelerate", "Accelerate", "Up"}, {"brake", "Brake", "Down"},
    {"left", "Steer left", "Left"},     {"right", "Steer right", "Right"},
    {"nitro", "Nitro", "Space"},        {"fire", "Fire", "LCtrl"},
};

void WriteActions(const std::filesystem::path& folder)
{
    CPInputManager input;
    for (const auto& action : kActions)
    {
        input.actionNames.push_back(action[0]);
        input.actions[action[0]] = CPActionBinding(action[2], action[1], false);
    }
    std::ofstream out(folder / CPInputManager::kActionsFile, std::ios::binary);
    out << input.ActionsText();
    if (!out.flush())
        throw std::runtime_error(std::string("cannot write ") + CPInputManager::kActionsFile);
}
constexpr const char* kFileList = "files.txt";
constexpr uint32_t kSoundRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// Half a second of a sound whose pitch (Hz) and loudness (0..1) follow the time through it.
template <class Pitch, class Loudness>
std::vector<int16_t> Sound(Pitch pitch, Loudness loudness)
{
    std::vector<int16_t> samples(kSoundRate / 2);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double t = double(i) / kSoundRate;
        phase += kTwoPi * pitch(t) / kSoundRate;
        samples[i] = int16_t(12000.0 * loudness(t) * std::sin(phase));
    }
    return samples;
}

// The sounds every car loads: its engine's hum, the skid's screech and the nitro's rush.
void WriteCarSounds(const std::filesystem::path& folder)
{
    const std::filesystem::path sounds = folder / "Data" / "Sounds";
    std::filesystem::create_directories(sounds);
    const auto steady = [](double) { return 1.0; };
    const std::pair<const char*, std::vector<int16_t>> files[] = {
        {"main.wav", Sound([](double t) { return 90.0 + 10.0 * std::sin(kTwoPi * 8.0 * t); }, steady)},
        {"vizg.wav", Sound([](double) { return 1700.0; }, [](double t) { return 1.0 - t; })},
        {"nitro.wav", Sound([](double t) { return 200.0 + 1200.0 * t; }, steady)},
    };
    plat::WaveFormat format;
    format.formatTag = 1; // PCM
    format.channels = 1;
    format.samplesPerSec = kSoundRate;
    format.blockAlign = sizeof(int16_t);
    format.avgBytesPerSec = kSoundRate * sizeof(int16_t);
    format.bitsPerSample = 16;
    for (const auto& [name, samples] : files)
    {
        CPWaveFile wave;
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
        const uint32_t size = uint32_t(samples.size() * sizeof(int16_t));
        uint32_t wrote = 0;
        if (plat::Failed(wave.Open((sounds / name).string(), &format, kWaveModeWrite)) ||
            plat::Failed(wave.Write(bytes, size, &wrote)) || plat::Failed(wave.Close()))
            throw std::runtime_error(std::string("cannot write the sound ") + name);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: brelock-demo-folder FOLDER\n";
        return 2;
    }
    try
    {
        CPDemoLevel level;
        level.name = "level1";
        level.playerModel = "zil_130_"; // the level's own model while no profile chose a car
        level.computerCars = 3;
        level.sceneryObjects = 24;
        level.hillHeight = 0.5f;
        level.carScript = "main"; // race.lua learns of every car as it joins
        demolevel::Write(argv[1], level);
        WriteActions(argv[1]);
        WriteCarSounds(argv[1]);
        // Last: the list of every file, the text files copied in before included.
        std::ofstream list(std::filesystem::path(argv[1]) / kFileList, std::ios::binary);
        list << CPGameFileList::Compose(argv[1], kFileList);
        if (!list.flush())
            throw std::runtime_error(std::string("cannot write ") + kFileList);
    }
    catch (const std::exception& error)
    {
        std::cerr << "brelock-demo-folder: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
