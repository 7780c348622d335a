#include "core/PErrorLog.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "interface/PInputManager.h"
#include "tests/core/TempFolder.h"
#include "tests/script/ScriptFixture.h"

#include <filesystem>

namespace
{
// The binding functions over an input manager, in a game folder of their own.
struct InputFunctionsTest : ScriptFixture
{
    InputFunctionsTest()
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        GetErrorLog()->SetSink([this](int32_t, const std::string& text) { faults.push_back(text); });
    }
    ~InputFunctionsTest() override
    {
        GetErrorLog()->SetSink({});
        std::filesystem::current_path(previous);
    }

    TempFolder folder;
    std::filesystem::path previous;
    std::vector<std::string> faults;
    CPInputManager input;
};
} // namespace

TEST_F(InputFunctionsTest, BindingsAreListedRewrittenAndReadBack)
{
    folder.Write("keys.cfg", "fire;Fire;Space;false\nlook;Look;3;true\n");
    Run(R"(
        local count, keys, texts = GetActionNames()
        expect(count, 0, 'nothing read yet') expect(#keys + #texts, 0, 'empty lists')
        LoadActions('missing.cfg')
        LoadActions('keys.cfg')
        count, keys, texts = GetActionNames('ignored', 'arguments')
        expect(count, 2, 'count')
        expect(table.concat(keys, ','), 'Space,3', 'keys')
        expect(table.concat(texts, ','), 'Fire,Look', 'texts')
        SaveActions()
    )");
    EXPECT_EQ(folder.Read("Actions.cfg"), "fire;Fire;Space;false\r\nlook;Look;3;true\r\n");

    Run(R"(
        SetAction('look', 'Space', true)
        SaveActions()
    )");
    EXPECT_EQ(folder.Read("Actions.cfg"), "fire;Fire;undefined key;false\r\nlook;Look;57;true\r\n");
    EXPECT_EQ(input.actions["look"].code, 57);
    EXPECT_TRUE(input.actions["look"].numeric) << "the numeric flag stays";
    EXPECT_EQ(input.keySlots[57].label, "fire") << "the slots wait for the file to be read again";

    Run(R"(
        SetAction('fire', 'NoSuchKey', false)
        SetAction('fire', 'LCtrl', false)
        UpdateActions()
    )");
    EXPECT_EQ(folder.Read("Actions.cfg"), "fire;Fire;LCtrl;false\r\nlook;Look;57;true\r\n");
    EXPECT_EQ(input.keySlots[0x1D].label, "fire");
    EXPECT_EQ(input.codeSlots[57].label, "look");

    // A listed action the map lacks is listed empty and stays out of the map.
    input.actionNames.push_back("ghost");
    Run(R"(
        local count, keys, texts = GetActionNames()
        expect(count, 2, 'count of the map')
        expect(keys[3], '', 'empty key') expect(texts[3], '', 'empty text')
    )");
    EXPECT_EQ(input.actions.count("ghost"), 0u);
    EXPECT_EQ(faults, std::vector<std::string>{"The key bindings could not be read from missing.cfg"});

    // A file that cannot be replaced is reported, and the old one is not touched.
    std::filesystem::remove("Actions.cfg");
    std::filesystem::create_directory("Actions.cfg");
    Run("SaveActions() UpdateActions()");
    EXPECT_EQ(faults.size(), 3u);
    EXPECT_TRUE(std::filesystem::is_directory("Actions.cfg"));
}

// Bindings that were never read are an empty list: writing them over a bindings file the
// engine could not read would lose every binding in it.
TEST_F(InputFunctionsTest, ABindingsFileThatCouldNotBeReadIsNotReplaced)
{
    constexpr uintmax_t kTooLarge = (uintmax_t(1) << 31) + 3; // past the reader's 32-bit length
    folder.Write("Actions.cfg", "");
    std::filesystem::resize_file("Actions.cfg", kTooLarge);
    Run("LoadActions('Actions.cfg') SaveActions() UpdateActions()");
    EXPECT_EQ(std::filesystem::file_size("Actions.cfg"), kTooLarge);
    EXPECT_EQ(faults.size(), 5u) << "the read, then each write refused";

    // One that was not read either.
    folder.Write("Actions.cfg", "fire;Fire;Space;false\r\n");
    Run("SaveActions()");
    EXPECT_EQ(folder.Read("Actions.cfg"), "fire;Fire;Space;false\r\n");

    // Without a file there is nothing to lose: the empty list is written.
    std::filesystem::remove("Actions.cfg");
    faults.clear();
    Run("SaveActions()");
    EXPECT_TRUE(std::filesystem::exists("Actions.cfg"));
    EXPECT_TRUE(faults.empty());
}

TEST_F(InputFunctionsTest, SwitchesAndTheMouseSetting)
{
    FrameStep = 0.25f;
    Run("SetActions(true) SetAssignKey()");
    EXPECT_TRUE(input.actionsEnabled);
    EXPECT_TRUE(input.assignKey);
    EXPECT_EQ(FrameStep, 0.0f);
    FrameStep = 0.25f;
    Run("SetActions(false)");
    EXPECT_FALSE(input.actionsEnabled);
    EXPECT_EQ(FrameStep, 0.0f);

    const float before = cfg::mouse;
    Run("SetMouse(0.25) expect(GetMouse(), 0.25, 'mouse')");
    EXPECT_EQ(cfg::mouse, 0.25f);
    cfg::mouse = before;
}
