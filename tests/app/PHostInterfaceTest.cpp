/*
 * Runs the host on small Lua scripts in a temporary game folder and checks what an interface draws
 * and which commands it sends back. The fixture writes the assets, makes that folder current and
 * builds one engine, which the tests hand to RunHost. Drawing is judged by the records the device
 * captured, input by a text file the script writes. Engine, settings and current directory outlast
 * a single run, so the fixture restores them.
 */
#include "app/PHost.h"
#include "app/PHostEngine.h"

#include "core/PSettings.h"
#include "interface/PInterface.h"
#include "interface/PWindow.h"
#include "platform/gfx/Device.h"
#include "tests/core/TempFolder.h"
#include "writers/PInterfaceWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

// brelock-host in a game folder with an interface file, its texture, effect and a fonts file.
class HostInterfaceTest : public ::testing::Test
{
  protected:
    // The files are written and the folder made current before the engine is built, because the
    // engine reads its settings from the current directory while it is constructed. Capturing is
    // switched on before a run so that the draw records hold their vertex bytes.
    void SetUp() override
    {
        std::ifstream tga(std::string(BRELOCK_FIXTURES) + "/render/images/rgb3x3.tga",
                          std::ios::binary);
        folder.Write("Data/Textures/ui.tga", std::string(std::istreambuf_iterator<char>(tga),
                                                         std::istreambuf_iterator<char>()));
        folder.Write("Data/Effects/interface.fx", "technique Flat { pass P0 {} }");
        folder.Write("Data/Interface/fonts.cfg",
                     "[small]\ntexture=ui.tga\nsize=256,256\ncell=16,16\nheight=16\n");
        CPInterfaceWriter writer("main", "ui.tga", 256, 256);
        writer.AddWindow({"back", 0, 0, 1024, 768, 0, 0, 256, 256, {}, {}});
        writer.AddButton({"play", 100, 50, 64, 32, 0, 0, 64, 32, {}, {}},
                         {"over", 0, 0, 64, 32, 0, 32, 64, 32, {}, {}},
                         {"down", 0, 0, 64, 32, 0, 64, 64, 32, {}, {}});
        writer.AddTextField("name", 10, 700, "small", 8, "lu", "Al");
        folder.Write("Data/Interface/menu1024.int", writer.GetText());
        // The script asks for 'menu', which is found as menu1024.int. UpdateInterface is called on
        // each frame, and the locked button is still drawn.
        folder.Write("show.lua", "local ui = CreateInterface('menu', 0)\n"
                                 "LockButton(ui, 'play')\n"
                                 "function OnFrame(step) UpdateInterface(ui) end\n");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        engine = std::make_unique<CPHostEngine>();
        engine->device.CaptureDrawData(true);
    }

    // The engine is destroyed while its game folder is still current, and the old directory comes
    // back before the folder member itself goes. The settings are global to the process, so they
    // are reset for the tests that follow.
    void TearDown() override
    {
        engine.reset();
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    TempFolder folder;
    std::filesystem::path previous;
    std::unique_ptr<CPHostEngine> engine;
};

TEST_F(HostInterfaceTest, AScriptShowsAnInterfaceOnTheDevice)
{
    CPHostOptions options;
    options.script = "show.lua";
    options.frames = 2;
    std::ostringstream errors;
    std::ostringstream report;
    ASSERT_EQ(RunHost(options, *engine, errors, report), 0) << errors.str();
    EXPECT_TRUE(InterfaceList().empty()) << "the script's interfaces end with its run";

    // The last frame: the two quads of the interface, then the text "Al_" in the font's
    // material.
    const std::vector<plat::DrawRecord>& draws = engine->device.Draws();
    // Two frames ran, yet there are two records, so the device holds the last frame alone. A quad
    // is two triangles: window and button give 4, the three characters of the text give 6.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitiveCount, 4u);
    EXPECT_EQ(draws[1].primitiveCount, 6u);
    EXPECT_TRUE(draws[0].texture0 != nullptr);
    // The captured vertices are raw bytes, so they are read as CPVertex to look for a corner. The
    // button placed at 100, 50 is drawn half a pixel up and left, at 99.5, 49.5.
    const auto* vertices = reinterpret_cast<const CPVertex*>(draws[0].vertices.data());
    const size_t count = draws[0].vertices.size() / sizeof(CPVertex);
    EXPECT_TRUE(std::any_of(vertices, vertices + count,
                            [](const CPVertex& v)
                            { return v.position.x == 99.5f && v.position.y == 49.5f; }))
        << "the button's quad at its place";
    EXPECT_EQ(engine->fonts.GetFontCount(), 1u);
}

TEST_F(HostInterfaceTest, AnInputListMovesTheMouseOverAButtonAndClicksIt)
{
    CPInterfaceWriter writer("main", "ui.tga", 256, 256);
    writer.AddWindow({"cursor", 0, 0, 16, 16, 0, 0, 16, 16, {}, {}});
    writer.AddButton({"play", 100, 50, 64, 32, 0, 0, 64, 32, {}, {}},
                     {"over", 0, 0, 64, 32, 0, 32, 64, 32, {}, {}},
                     {"down", 0, 0, 64, 32, 0, 64, 64, 32, {}, {}});
    folder.Write("Data/Interface/play1024.int", writer.GetText());
    // The button covers x 100 to 164 and y 50 to 82, so 120, 61 lies over it and 500, 500 does
    // not. On the 640 by 480 screen, 120 / 640 gives 0.19 and 61 / 480 gives 0.13; 500 / 480 gives
    // 1.04, as positions past the edge are not clamped.
    folder.Write("input.txt", "// frame, event\n0 move 120 61\n1 down\n1 up 0\n2 move 500 500\n");
    // OnFrame empties the command queue and logs everything except add_object. Flushing each frame
    // puts the lines on disk without the script having to close the file.
    folder.Write("click.lua", R"(
local ui = CreateInterface('play', 0)
ActivateInterface(ui)
local log = io.open('events.txt', 'w')
function OnFrame(step)
    while SetNextCommand(ScriptProcess) do
        local command = GetCurrentCommand(ScriptProcess)
        if command ~= 'add_object' then
            log:write(command, ' ', table.concat({GetCurrentParams(ScriptProcess)}, ','), '\n')
        end
    end
    log:flush()
end
)");
    CPHostOptions options;
    ASSERT_TRUE(ParseHostOptions({"--frames", "3", "--input", "input.txt", "click.lua"}, options));
    EXPECT_EQ(options.input, "input.txt");
    std::ostringstream errors;
    std::ostringstream report;
    ASSERT_EQ(RunHost(options, *engine, errors, report), 0) << errors.str();
    // The screen is 640 by 480: mouse positions arrive as fractions of it.
    EXPECT_EQ(folder.Read("events.txt"), "mouse_move 0.00,0.00\n"
                                         "mouse_move 0.19,0.13\n"
                                         "mouse_button_over play\n"
                                         "button play\n"
                                         "mouse_move 0.78,1.04\n"
                                         "mouse_button_out play\n");

    // A list that cannot be opened and one that cannot be parsed both end the run with status 2.
    // The move in bad.txt lacks its second coordinate, and its message names the line.
    options.input = "missing.txt";
    EXPECT_EQ(RunHost(options, *engine, errors, report), 2);
    folder.Write("bad.txt", "0 move 1\n");
    options.input = "bad.txt";
    EXPECT_EQ(RunHost(options, *engine, errors, report), 2);
    EXPECT_NE(errors.str().find("input line 1"), std::string::npos) << errors.str();
}
