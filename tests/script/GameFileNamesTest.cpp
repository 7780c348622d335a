/*
 * Checks that script functions which take a file name refuse any name that leads out of the game
 * folder or holds a NUL byte. The fixture builds a temporary tree, makes its "game" folder the
 * current one, and gathers error reports and program starts in two lists. One chunk gives each bad
 * name to each function, then opens files inside by their proper names, to show that these are
 * there and can be reached.
 */
#include "app/PHostEngine.h"
#include "core/PErrorLog.h"
#include "core/PSettings.h"
#include "game/PLevel.h"
#include "platform/shell/Shell.h"
#include "script/PScriptState.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The game folder "game" of a temporary folder, with files beside it that scripts must not
// reach and files inside it that a name cut short at a NUL byte would reach.
struct GameFileNames : testing::Test
{
    // `engine` and `lua` are members, so they are already built when this body runs, and they
    // start in the old current folder.
    GameFileNames()
    {
        const std::string picture = folder.Path("pic.tga");
        std::filesystem::copy_file(std::string(BRELOCK_FIXTURES) + "/render/images/rgb3x3.tga",
                                   picture);
        std::filesystem::create_directories(folder.Path("game"));
        std::filesystem::copy_file(picture, folder.Path("game/pic.tga"));
        folder.Write("outside.txt", "not the game's");
        folder.Write("keys.cfg", "Fire;fire;Space;false\r\n");
        folder.Write("game/Data/Manual.txt", "read me");
        folder.Write("game/Data/Saves/save0.sav", "keep");
        // This file, the save and the manual are what 'm1\0.lvl', 'save0.sav\0' and
        // 'Data/Manual.txt\0.png' would name if cut at the NUL. They must exist, or a wrongly
        // accepted name would go unnoticed.
        folder.Write("game/Data/Levels/m1", "1.5 1 2 3 a,1 4 b,1\n");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path("game"));
        GetErrorLog()->SetSink([this](int32_t, const std::string& text)
                               { reports.push_back(text); });
        // Nothing is really started: the last argument is noted and success reported.
        plat::SetProgramStarter(
            [this](const std::vector<std::string>& argv)
            {
                started.push_back(argv.back());
                return true;
            });
    }
    // The log sink and the program starter both hold `this`, so they are removed before the lists
    // they write to are destroyed. The process also leaves the temporary folder before `folder`
    // goes, and the settings, which are shared by the program, are put back.
    ~GameFileNames() override
    {
        plat::SetProgramStarter({});
        GetErrorLog()->SetSink({});
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    void Run(const std::string& chunk)
    {
        std::string error;
        EXPECT_TRUE(lua.RunString(chunk, "=test", error)) << error;
    }

    // Counts only reports that begin with the refusal text, so other errors logged on the way do
    // not disturb the total.
    size_t Refusals() const
    {
        return size_t(std::count_if(reports.begin(), reports.end(),
                                    [](const std::string& text)
                                    { return text.rfind("Refused the file name", 0) == 0; }));
    }

    TempFolder folder;
    std::filesystem::path previous;
    std::vector<std::string> reports;
    std::vector<std::string> started;
    CPHostEngine engine;
    // Declared after `engine`, so the script state is destroyed while the engine still stands.
    CPScriptState lua;
};
} // namespace

TEST_F(GameFileNames, EveryFunctionThatTakesAFileNameKeepsItInsideTheGameFolder)
{
    // Each name would reach a file: one beside the game folder, or, cut short at its NUL
    // byte, one inside it.
    Run(R"(
        function expect(actual, wanted, what)
            if actual ~= wanted then
                error(string.format("%s: got %s, wanted %s", what, tostring(actual),
                                    tostring(wanted)), 2)
            end
        end
        local null = StringToPointer('0')
        local names = {'../outside.txt', '..\\keys.cfg', '../pic.tga', '/etc/passwd',
                       'C:\\boot.ini', 'Data/Manual.txt\0.png', 'save0.sav\0', 'm1\0.lvl',
                       'pic.tga\0'}
        for _, name in ipairs(names) do
            local what = string.format('%q', name)
            expect(IsFileExists(name), false, what)
            GoURL(name)
            GoURLlink(name)
            LoadGame(name)
            DeleteSave(name)
            LoadMissionInfo(name)
            expect(GetCheckPointsCount(), 0, what)
            InitLevel(name, false, false)
            PlayMusic(name)
            PlayMusicNoLoop(name)
            expect(GetMusicName(), '', what)
            PlayVideo(name)
            PlayVideoNoSound(name)
            PlayVideo1(name)
            LoadActions(name)
            expect(GetActionNames(), 0, what)
            local width, height = GetTextureSize(name)
            expect(width + height, 0, what)
            expect(LoadRenderObject(name, 0), null, what)
            expect(CreateInterface(name, 1), null, what)
        end

        -- The same files by their own names.
        expect(IsFileExists('Data/Manual.txt'), true, 'inside')
        expect(GetTextureSize('pic.tga'), 3, 'picture')
        LoadMissionInfo('m1')
        expect(GetCheckPointsCount(), 1, 'mission')
        GoURLlink('http://example.org/')
    )");
    // Nine names times the sixteen functions called in the loop make 144 refusals. Each function
    // must report once for each name, and the proper names at the end add none. A name or function
    // added to the loop changes these factors.
    EXPECT_EQ(Refusals(), 9u * 16u) << "every function refuses every name";
    EXPECT_EQ(GetCurrentLevel(), nullptr);
    EXPECT_FALSE(engine.video.IsRunning());
    EXPECT_FALSE(engine.video1.IsRunning());
    // DeleteSave was given this save's name with a NUL at its end, so the file would be gone if
    // the name had been cut there.
    EXPECT_EQ(folder.Read("game/Data/Saves/save0.sav"), "keep");
    // The list holds only the address from the end of the chunk, so none of the refused names got
    // as far as the program starter.
    EXPECT_EQ(started, std::vector<std::string>{"http://example.org/"});
}
