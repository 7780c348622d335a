/*
 * Checks the host program from two sides. The option parser is called directly with good and bad
 * argument lists, while the other tests run the built executable as a child process and look at
 * its exit status, standard output and standard error. RunHostProgram does the work for them: it
 * writes a script into a folder, starts the host there through the shell and collects the result
 * in an Outcome. Together the tests fix the exit codes: 0 for a finished run, 1 for a script that
 * fails to load or raises an error, 2 for bad arguments.
 */
#include "app/PHost.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

namespace
{
struct Outcome
{
    // Stays -1, which no exit code can be, when the command did not end by a normal exit.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built brelock-host in a fresh game folder holding the script.
Outcome RunHostProgram(const std::string& script, const std::string& arguments,
                       const std::vector<std::pair<std::string, std::string>>& files = {})
{
    TempFolder folder;
    folder.Write("script.lua", script);
    for (const auto& [name, bytes] : files)
        folder.Write(name, bytes);
    folder.Write("data.txt", "from the game folder");
    // After the cd, script.lua, out.txt and err.txt are all relative to the game folder. The
    // quotes keep a path with spaces whole, whereas the arguments stay unquoted so that the shell
    // splits them into words.
    const std::string command = "cd '" + folder.Path("") +
                                "' && '" BRELOCK_BINARY_DIR "/brelock-host' " + arguments +
                                " >out.txt 2>err.txt";
    // std::system answers a wait status, not the exit code itself, so the code has to be unpacked
    // with the macros below.
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = folder.Read("out.txt");
    outcome.err = folder.Read("err.txt");
    return outcome;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(HostOptions, AcceptOnlyTheDocumentedForms)
{
    using Args = std::vector<std::string>;
    CPHostOptions options;
    ASSERT_TRUE(ParseHostOptions({"game.lua"}, options));
    EXPECT_EQ(options.script, "game.lua");
    EXPECT_EQ(options.frames, 0);
    EXPECT_DOUBLE_EQ(options.step, 1.0 / 60.0);

    // Options may come in either order, and before or after the script name.
    ASSERT_TRUE(ParseHostOptions({"--step", "0.5", "--frames", "12", "game.lua"}, options));
    EXPECT_EQ(options.frames, 12);
    EXPECT_EQ(options.step, 0.5);
    EXPECT_FALSE(options.stats);
    EXPECT_EQ(options.skyscape, -1);
    ASSERT_TRUE(ParseHostOptions({"game.lua", "--stats"}, options));
    EXPECT_TRUE(options.stats);
    ASSERT_TRUE(ParseHostOptions({"--skyscape", "3", "game.lua"}, options));
    EXPECT_EQ(options.skyscape, 3);

    // Refused are a missing script or value, a wrong sign, trailing characters, and values out of
    // range: 99999999999 does not fit a 32-bit int, and 1e300 is a finite double but exceeds the
    // largest float, about 3.4e38.
    const Args bad[] = {
        {},
        {"--frames", "3"},
        {"--frames"},
        {"game.lua", "--frames"},
        {"--frames", "-1", "game.lua"},
        {"--frames", "2x", "game.lua"},
        {"--frames", "99999999999", "game.lua"},
        {"--step", "abc", "game.lua"},
        {"--step", "-0.1", "game.lua"},
        {"--step", "nan", "game.lua"},
        {"--step", "inf", "game.lua"},
        {"--step", "1e300", "game.lua"},
        {"--step", "0,5", "game.lua"},
        {"--skyscape", "-1", "game.lua"},
        {"--skyscape", "one", "game.lua"},
        {"game.lua", "--skyscape"},
        {"--bogus", "game.lua"},
        {"a.lua", "b.lua"},
        {""},
    };
    for (const Args& arguments : bad)
    {
        // The brackets make an empty argument visible in a failure message: {""} shows as [] and
        // {} as nothing.
        std::string joined;
        for (const std::string& argument : arguments)
            joined += "[" + argument + "]";
        EXPECT_FALSE(ParseHostOptions(arguments, options)) << joined;
    }
}

TEST(HostProgram, RunsTheScriptThenCallsOnFrameEachFrame)
{
    // The counter is a Lua local that OnFrame captures, so counting from 1 to 3 shows that one Lua
    // state lives through all the frames. A step of 0.5 has an exact float form and prints without
    // rounding digits.
    const Outcome outcome = RunHostProgram(R"(
        print("start", io.open("data.txt"):read("*a"))
        local frames = 0
        function OnFrame(step)
            frames = frames + 1
            print("frame", frames, step == GetDeltaTime(), GetDeltaTime())
        end
    )",
                                           "--frames 3 --step 0.5 script.lua");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "start\tfrom the game folder\n"
                           "frame\t1\ttrue\t0.5\n"
                           "frame\t2\ttrue\t0.5\n"
                           "frame\t3\ttrue\t0.5\n");
    EXPECT_EQ(outcome.err, "");
}

TEST(HostProgram, WithoutFramesOnlyTheChunkRuns)
{
    // OnFrame is defined but stays uncalled, because the frame count defaults to 0.
    const Outcome outcome =
        RunHostProgram("print('chunk') function OnFrame() print('frame') end", "script.lua");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "chunk\n");
}

TEST(HostProgram, TheScriptProcessHearsItsNameAndCategory)
{
    // The process answers to "main" both as a name and as a category. The chunk queues the
    // commands before the first frame, and the loop takes them off as it reads, so two frames
    // still print each command once.
    const Outcome outcome = RunHostProgram(R"(
        SendCommandByName("main", "by_name", "1,2")
        SendCommandByCategory("main", "by_category", "")
        function OnFrame()
            while SetNextCommand(ScriptProcess) do
                print(GetCurrentCommand(ScriptProcess), GetCurrentParams(ScriptProcess))
            end
        end
    )",
                                           "--frames 2 script.lua");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The text "1,2" arrives as two parameters, which print separates with a tab. Empty text gives
    // no parameter at all, so no tab follows by_category.
    EXPECT_EQ(outcome.out, "by_name\t1\t2\nby_category\n");
}

TEST(HostProgram, ALuaErrorEndsWithStatusOneAndATraceback)
{
    const Outcome inChunk = RunHostProgram(R"(
        print("before")
        local function explode() error("boom") end
        explode()
    )",
                                           "script.lua");
    EXPECT_EQ(inChunk.status, 1);
    EXPECT_EQ(inChunk.out, "before\n");
    EXPECT_TRUE(Has(inChunk.err, "script.lua:3: boom")) << inChunk.err;
    EXPECT_TRUE(Has(inChunk.err, "stack traceback:")) << inChunk.err;
    EXPECT_TRUE(Has(inChunk.err, "in function 'explode'")) << inChunk.err;

    // The second of five frames fails after its print, so the output ends at 2 and the remaining
    // frames do not run.
    const Outcome inFrame = RunHostProgram(R"(
        local frames = 0
        function OnFrame()
            frames = frames + 1
            print(frames)
            if frames == 2 then CheckString({}) end
        end
    )",
                                           "--frames 5 script.lua");
    EXPECT_EQ(inFrame.status, 1);
    EXPECT_EQ(inFrame.out, "1\n2\n");
    EXPECT_TRUE(Has(inFrame.err, "bad argument #1 to 'CheckString'")) << inFrame.err;
    EXPECT_TRUE(Has(inFrame.err, "stack traceback:")) << inFrame.err;

    // The arguments are well formed here, so an absent script gives status 1 and not the usage
    // status 2.
    const Outcome missing = RunHostProgram("", "absent.lua");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing.err, "absent.lua")) << missing.err;

    const Outcome syntax = RunHostProgram("print(", "script.lua");
    EXPECT_EQ(syntax.status, 1);
    EXPECT_TRUE(Has(syntax.err, "script.lua:1:")) << syntax.err;
}

TEST(HostProgram, BadArgumentsGiveTheUsageAndStatusTwo)
{
    // The script would print "ran", so the empty output shows that the arguments are refused
    // before it starts.
    for (const char* arguments : {"", "--frames x script.lua", "script.lua extra.lua"})
    {
        const Outcome outcome = RunHostProgram("print('ran')", arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_TRUE(Has(outcome.err, "usage: brelock-host")) << arguments;
        EXPECT_EQ(outcome.out, "") << arguments;
    }
}

TEST(HostProgram, FramesRunWithTheStepAsGiven)
{
    const char* script = "print('chunk') function OnFrame(step) print(step, GetDeltaTime()) end";
    // A step of 0 is accepted, and 1e-50 passes the parser but is smaller than the smallest float,
    // about 1.4e-45, so the script sees 0.
    const std::pair<const char*, const char*> cases[] = {
        {"--frames 0 --step 0.5 script.lua", "chunk\n"},
        {"--frames 2 --step 0 script.lua", "chunk\n0\t0\n0\t0\n"},
        {"--step 0.25 --frames 1 script.lua", "chunk\n0.25\t0.25\n"},
        {"--frames 1 --step 1e-50 script.lua", "chunk\n0\t0\n"}, // below a float's reach
    };
    for (const auto& [arguments, wanted] : cases)
    {
        const Outcome outcome = RunHostProgram(script, arguments);
        EXPECT_EQ(outcome.status, 0) << arguments << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, wanted) << arguments;
    }
}

TEST(HostProgram, AnErrorWithoutAMessageStillStopsTheFrames)
{
    // Neither nil nor a table is a string, so the host must report the failure without relying on
    // a message text. The single "frame" out of three shows that the run stopped.
    for (const char* thrown : {"nil", "{}", "42"})
    {
        const Outcome outcome = RunHostProgram(
            std::string("function OnFrame() print('frame') error(") + thrown + ") end",
            "--frames 3 script.lua");
        EXPECT_EQ(outcome.status, 1) << thrown;
        EXPECT_EQ(outcome.out, "frame\n") << thrown;
        EXPECT_TRUE(Has(outcome.err, "stack traceback:")) << thrown << "\n" << outcome.err;
    }
}

TEST(HostProgram, SavesSoundsAndMusicReachTheHostsEngine)
{
    // The profile is changed to "Cy" after saving, so reading "Ann" again proves that LoadGame
    // restored it from the file.
    const Outcome outcome = RunHostProgram(R"(
        SetProfileName("Ann") SetPlayerName("Bo")
        print("saved", SaveGame())
        local count, saves = GetSaves()
        print(count, saves[1], saves[2])
        SetProfileName("Cy")
        LoadGame("save0.sav")
        print("loaded", GetProfileName(), GetPlayerName())
        LoadGame("../script.lua")
        print("absent", GetProfileName())
        print(PlaySpecialSound3D("none", 1, 2, 3), IsSpecialSoundPlaying("none"))
        SetSoundVolume(3) SetMusicVolume(-1)
        print(GetSoundVolume(), GetMusicVolume())
        PlayMusic("absent.mp3") StopPlayingMusic()
        print(GetMusicName())
    )",
                                           "script.lua");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // SaveGame returns nothing, hence no tab after "saved". The second of the six slots is an
    // empty string, not nil. Volumes are held between 0 and 1, so 3 becomes 1 and -1 becomes 0,
    // and the music name remains after the music is stopped.
    EXPECT_EQ(outcome.out, "saved\n"
                           "6\tAnn\t\n"
                           "loaded\tAnn\tBo\n"
                           "absent\tAnn\n"
                           "true\tfalse\n"
                           "1\t0\n"
                           "absent.mp3\n");
}

TEST(HostProgram, LoadRenderObjectBuildsADescriptionForTheScript)
{
    // The script gives just "sky.rdf", while the file is placed under Data/Meshes, where the
    // loader looks for it. The sprite line becomes a child object that can be found by its name,
    // twinkle.
    const Outcome outcome = RunHostProgram(
        R"(local star = LoadRenderObject("sky.rdf", 20)
           print(PointerToString(star) ~= "0", GetChildObject(star, "twinkle") ~= nil)
           print(PointerToString(LoadRenderObject("missing.rdf", 0))))",
        "script.lua",
        {{"Data/Meshes/sky.rdf", "mesh = empty\nsprite = twinkle, 0, 0, 5, 1\n"}});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "true\ttrue\n0\n") << "no wrong.rdf either: a null object";
}
