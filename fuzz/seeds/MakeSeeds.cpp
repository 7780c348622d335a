#include "core/PFileWriter.h"
#include "fuzz/seeds/SeedData.h"
#include "game/PSaveFile.h"
#include "interface/PInputManager.h"
#include "writers/PDemoLevelWriter.h"
#include "writers/PVideoWriter.h"

#include "tests/platform/video/TestVideoEdits.h"
#include "tests/platform/video/TestVideoLayouts.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

namespace
{
// A save with both names, a time and one level that has a best time and a ghost.
std::string SaveSeed()
{
    CPSaveFile save;
    save.profileName = "profile";
    save.playerName = "player";
    save.time = {2026, 12, 1, 14, 23, 59, 58, 999};
    save.racesPassed = 3;
    save.points = 1200;
    save.records[2].bestTime = 81.5f;
    save.records[2].state = 4;
    save.records[2].ghostModel = "car1";
    save.records[2].ghostSamples.resize(2);
    save.records[2].ghostSamples[1].time = 0.5f;
    CPFileWriter writer("unused");
    save.WriteTo(writer);
    return seeds::Bytes(writer);
}

// The demo level's file: every entry kind, three paths, as the demo game has it.
std::string LevelSeed(const std::filesystem::path& scratch)
{
    CPDemoLevel demo;
    demo.name = "fuzz";
    demolevel::Write(scratch, demo);
    std::ifstream in(scratch / "Data" / "Levels" / "fuzz.lvl", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove_all(scratch);
    return bytes;
}

// One vertex-frame clip block: the seed tree's two frames.
std::string ClipSeed()
{
    CPFileWriter file("unused");
    meshwriter::WriteClipBlock(file, seeds::Tree().clip);
    return seeds::Bytes(file);
}

// Bindings of every kind: named keys, a numeric code, a key held twice and the quoted ";".
std::string ActionsSeed()
{
    CPInputManager input;
    const struct
    {
        const char* action;
        const char* label;
        const char* key;
        bool numeric;
    } bindings[] = {
        {"fire", "Fire weapon", "LCtrl", false}, {"look", "Look back", "5", true},
        {"left", "Steer left", "Left", false},   {"brake", "Brake; hard", ";", false},
        {"horn", "Say \"hi\"", "Space", false},  {"boost", "Boost", "Space", false},
    };
    for (const auto& binding : bindings)
    {
        input.actions[binding.action] =
            CPActionBinding(binding.key, binding.label, binding.numeric);
        input.actionNames.push_back(binding.action);
    }
    return input.ActionsText();
}

// A file written by the FFmpeg test writer into `scratch`, as bytes; empty when it could not be.
std::string Written(const std::filesystem::path& scratch, const std::string& name,
                    const std::function<bool(const std::string&)>& writeFile)
{
    std::filesystem::create_directories(scratch);
    const std::string path = (scratch / name).string();
    if (!writeFile(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// As FFmpeg's tool writes them: a slideshow whose pictures x264 holds back behind its sound, and
// two recordings joined with cat 60 s apart, as they are and remuxed into Matroska.
void WriteToolVideoSeeds(const std::filesystem::path& scratch,
                         const std::function<void(const std::string&, const std::string&)>& write)
{
    const std::string slideshow =
        Written(scratch, "slideshow.mkv",
                [](const std::string& path)
                {
                    return videotest::WriteVideo(
                        path, videotest::AsFFmpegEncodes(3, {1, 5}, 15, "matroska", AV_CODEC_ID_AAC,
                                                         "medium", 1));
                });
    videotest::WrittenVideo played;
    const std::string joined =
        Written(scratch, "joined.ts",
                [&played](const std::string& path)
                {
                    return videotest::WriteJoinedRecordings(
                        path, videotest::RecordingAsFFmpeg(1, "mpegts"), {0.0, 61.0}, played);
                });
    const std::string remuxed =
        Written(scratch, "joined.mkv",
                [&scratch](const std::string& path)
                { return videotest::RemuxKeepingStamps((scratch / "joined.ts").string(), path); });
    std::filesystem::remove_all(scratch);
    for (const auto& [name, bytes] :
         {std::pair{"slideshow.mkv", slideshow}, {"joined.ts", joined}, {"joined.mkv", remuxed}})
        if (!bytes.empty())
            write(name, bytes);
}

// Small layouts as the layout tests make them (TestVideoLayouts.h): two recordings of 2 s joined
// with cat on clocks 22 hours apart, the second's sound 1.3 s after its picture, and the same with
// no sound in the first (FFmpeg creates the sound's stream mid-file); and a slideshow of three
// pictures 2 s apart whose sound starts 0.5 s after the first, in MPEG-TS.
void WriteLayoutVideoSeeds(const std::filesystem::path& scratch,
                           const std::function<void(const std::string&, const std::string&)>& write)
{
    videotest::Layout joined;
    joined.container = "mpegts";
    joined.sound = AV_CODEC_ID_AAC;
    videotest::LayoutPart recording;
    recording.pictures = 50;
    joined.parts = {recording, recording};
    joined.parts[1].soundLate = 1.3;
    joined.parts[1].clockAfter = 22 * 3600.0;
    videotest::Layout soundLater = joined;
    soundLater.parts[0].sound = false;
    videotest::Layout slideshow;
    slideshow.container = "mpegts";
    slideshow.sound = AV_CODEC_ID_AAC;
    videotest::LayoutPart pictures;
    pictures.kind = videotest::LayoutPart::kSlideshow;
    pictures.pictures = 3;
    pictures.every = 2;
    pictures.soundLate = 0.5;
    slideshow.parts = {pictures};
    for (const auto& [name, layout] :
         {std::pair{"layout_joined_late_sound.ts", joined}, {"layout_sound_later.ts", soundLater},
          {"layout_slideshow.ts", slideshow}})
    {
        const videotest::Layout& written = layout;
        const std::string bytes = Written(scratch, name,
                                          [&written](const std::string& path)
                                          {
                                              videotest::WrittenVideo played;
                                              return videotest::WriteLayout(path, written, played);
                                          });
        if (!bytes.empty())
            write(name, bytes);
    }
    std::filesystem::remove_all(scratch);
}

// Three pictures in each container the players read; one AVI with a stereo sound track, and
// one whose sound ends long before its picture.
void WriteVideoSeeds(const std::function<void(const std::string&, const std::string&)>& write)
{
    CPVideoFileSpec spec;
    spec.width = 6;
    spec.height = 4;
    spec.frames = 3;
    write("pictures.avi", videowriter::Avi(spec));
    write("pictures.y4m", videowriter::Yuv4Mpeg(spec));
    spec.soundRate = 8000;
    spec.soundChannels = 2;
    spec.soundSamples = 2400;
    write("sound.avi", videowriter::Avi(spec));
    spec.frames = 30;
    spec.soundPictures = 3;
    write("short_sound.avi", videowriter::Avi(spec));
}
} // namespace

// Writes the seed corpus of every loader fuzz target under the folder given.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    auto write =
        [&root](const std::string& target, const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(root / target);
        std::ofstream(root / target / name, std::ios::binary) << bytes;
    };
    write("P3dMeshFuzz", "tree.p3d", seeds::P3d());
    write("PlainMeshFuzz", "tree.msh", seeds::Plain());
    write("AnimatedMeshFuzz", "tree.anm", seeds::Animated());
    write("PartAnimationFuzz", "doors.pan", seeds::PartAnimation());
    write("SplineFuzz", "paths.bin", seeds::Paths());
    write("SaveFuzz", "slot.sav", SaveSeed());
    write("ClipFuzz", "tree.clip", ClipSeed());
    write("ActionsFuzz", "actions.cfg", ActionsSeed());
    const std::string level = LevelSeed(root / "level-scratch");
    write("LevelFuzz", "demo.lvl", level);
    write("LevelFileFuzz", "demo.lvl", level);
    int n = 0;
    for (const std::string& text : seeds::Descriptions())
        write("DescriptionFuzz", "seed" + std::to_string(n++) + ".rdf", text);
    n = 0;
    for (const std::string& text : seeds::Interfaces())
        write("InterfaceFuzz", "menu" + std::to_string(n++) + ".int", text);
    const auto writeVideo = [&write](const std::string& name, const std::string& bytes)
    { write("VideoFuzz", name, bytes); };
    WriteVideoSeeds(writeVideo);
    WriteToolVideoSeeds(root / "video-scratch", writeVideo);
    WriteLayoutVideoSeeds(root / "video-scratch", writeVideo);
    return 0;
}
