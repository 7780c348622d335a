// brelock-demo-folder FOLDER [--cars N] [--objects M]: writes the demo game's binary files (the
// level "level1" with its road, paths, checkpoints and scenery, the player car and three computer
// cars, or N of them up to the level's limit, and 24 scenery objects, or M of them, the cars'
// engine, skid and nitro sounds) and its key bindings ("Actions.cfg", through the input
// manager's bindings writer) into FOLDER, then "files.txt", the list of every file in FOLDER
// with its size, which brelock-host checks with --files. The
// demo's other text files (config.cfg, race.lua, the skyscapes) are committed under demodata/
// and copied beside them by scripts/race.
#include "Sound/PWaveFile.h"
#include "app/PGameFileList.h"
#include "game/PLevel.h"
#include "interface/PInputManager.h"
#include "platform/Result.h"
#include "writers/PDemoLevelWriter.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string_view>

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

struct DemoOptions
{
    std::filesystem::path folder;
    int32_t computerCars = 3;
    int32_t sceneryObjects = 24;
};

std::optional<int32_t> CountArgument(std::string_view text, int32_t most)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > most)
        return std::nullopt;
    return value;
}

// The folder, then any of "--cars N" (0 to the level's car limit) and "--objects M".
std::optional<DemoOptions> ParseOptions(int argc, char** argv)
{
    DemoOptions options;
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        int32_t* count = arg == "--cars" ? &options.computerCars
                         : arg == "--objects" ? &options.sceneryObjects
                                              : nullptr;
        if (count)
        {
            const int32_t most = arg == "--cars" ? CPLevel::kCarSlots : 1000000;
            const auto value = i + 1 < argc ? CountArgument(argv[i + 1], most) : std::nullopt;
            if (!value)
                return std::nullopt;
            *count = *value;
            ++i;
        }
        else if (!haveFolder && !arg.starts_with("--"))
        {
            options.folder = arg;
            haveFolder = true;
        }
        else
            return std::nullopt;
    }
    if (!haveFolder)
        return std::nullopt;
    return options;
}
} // namespace

int main(int argc, char** argv)
{
    const auto options = ParseOptions(argc, argv);
    if (!options)
    {
        std::cerr << "usage: brelock-demo-folder FOLDER [--cars N (0-" << CPLevel::kCarSlots
                  << ")] [--objects M]\n";
        return 2;
    }
    try
    {
        const std::filesystem::path& folder = options->folder;
        CPDemoLevel level;
        level.name = "level1";
        level.playerModel = "zil_130_"; // the level's own model while no profile chose a car
        level.computerCars = options->computerCars;
        level.sceneryObjects = options->sceneryObjects;
        level.hillHeight = 0.5f;
        level.carScript = "main"; // race.lua learns of every car as it joins
        demolevel::Write(folder, level);
        WriteActions(folder);
        WriteCarSounds(folder);
        // Last: the list of every file, the text files copied in before included.
        std::ofstream list(folder / kFileList, std::ios::binary);
        list << CPGameFileList::Compose(folder.string(), kFileList);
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
