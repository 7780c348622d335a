/*
 * Checks how dialog templates become windows in pixels and how a modal run delivers messages and
 * ends. The layout tests build a dialog and read its rectangles without running it. The run tests
 * install a scripted backend, whose entries reach the dialog procedure as messages after the
 * initialisation one, until the procedure ends the dialog, a quit is posted or the script runs
 * out. The procedure's record and the backend's log then show what happened.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogHeadless.h"

#include <gtest/gtest.h>

namespace
{
using plat::DialogHeadless;

TEST(DialogUnitsTest, ConvertWithTheDialogFontRoundingToNearest)
{
    struct Case
    {
        int32_t units;
        int32_t across;
        int32_t down;
    };
    // Across, a unit is 1.5 pixels; down, it is 13 / 8. So 14 gives 21 and 22.75, rounded to 23.
    // Halves go away from zero: 7 across is 10.5 and becomes 11, and -7 becomes -11.
    const Case cases[] = {{0, 0, 0},       {1, 2, 2},       {2, 3, 3},
                          {7, 11, 11},     {14, 21, 23},    {310, 465, 504},
                          {443, 665, 720}, {331, 497, 538}, {-7, -11, -11}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(plat::HorizontalUnitsToPixels(c.units), c.across) << c.units;
        EXPECT_EQ(plat::VerticalUnitsToPixels(c.units), c.down) << c.units;
    }
}

plat::DialogTemplate TwoButtons()
{
    plat::DialogTemplate dialog;
    dialog.x = 10;
    dialog.y = 8;
    dialog.width = 100;
    dialog.height = 40;
    plat::ControlTemplate hidden;
    hidden.id = 7;
    hidden.x = 4;
    hidden.y = 4;
    hidden.width = 20;
    hidden.height = 8;
    hidden.visible = false;
    hidden.enabled = false;
    // Copies the place and size, so the two differ only in id and flags. The hidden one stays
    // first in the list, where a search for the first focus would meet it.
    plat::ControlTemplate shown = hidden;
    shown.id = 8;
    shown.visible = true;
    shown.enabled = true;
    dialog.controls = {hidden, shown};
    return dialog;
}

TEST(DialogLayoutTest, ThinBorderSurroundsTheClientAreaAndControlsSitInIt)
{
    std::unique_ptr<plat::Window> dialog = plat::BuildDialog(TwoButtons());
    const plat::Rect outer = plat::GetWindowRect(dialog.get());
    EXPECT_EQ(outer.left, 15);
    EXPECT_EQ(outer.top, 13);
    // The template's size is that of the client area, 100 * 1.5 by 40 * 13 / 8; the border adds a
    // pixel on each side.
    EXPECT_EQ(outer.Width(), 150 + 2);
    EXPECT_EQ(outer.Height(), 65 + 2);
    const plat::Rect client = plat::GetClientRect(dialog.get());
    EXPECT_EQ(client.right, 150);
    EXPECT_EQ(client.bottom, 65);

    plat::WindowHandle button = plat::GetDialogItem(dialog.get(), 8);
    ASSERT_NE(button, nullptr);
    const plat::Rect onScreen = plat::GetWindowRect(button);
    // Dialog corner, plus border, plus the control's own offset of 4 units, which is 6 across and
    // 6.5, rounded to 7, down.
    EXPECT_EQ(onScreen.left, 15 + 1 + 6);
    EXPECT_EQ(onScreen.top, 13 + 1 + 7);
    EXPECT_EQ(plat::GetClientRect(button).right, 30);
    EXPECT_EQ(plat::GetDialogItem(dialog.get(), 9), nullptr);
    EXPECT_EQ(plat::GetDialogItem(nullptr, 8), nullptr);
}

// What the dialog procedure was sent, for the scripted-backend tests.
struct Delivery
{
    plat::WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    int32_t focusId; // initialisation only: the control its wParam names
};
// Global because the dialog procedure is a plain function with no fixture to write to; SetUp
// empties it so that one test's messages don't reach the next.
std::vector<Delivery> delivered;

intptr_t RecordingProcedure(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t)
{
    auto* focus = reinterpret_cast<plat::Window*>(wParam);
    bool init = message == plat::kMsgInitDialog;
    // wParam is a window pointer only in the initialisation message and a number otherwise, so it
    // is followed only when init holds. The id is copied now, so later checks need not touch the
    // window.
    delivered.push_back({window, message, wParam, init && focus ? focus->id : 0});
    if (message == plat::kMsgCommand && plat::CommandId(wParam) == 8)
        plat::EndDialog(window, 8);
    return 0;
}

class HeadlessDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        delivered.clear();
        module.dialogs[5] = TwoButtons();
        plat::SetDialogBackend(&backend);
    }
    // The backend is a member of the fixture, so it is taken out before the fixture is destroyed.
    void TearDown() override { plat::SetDialogBackend(nullptr); }

    intptr_t Run(int32_t id = 5)
    {
        return plat::RunModalDialog(&module, id, nullptr, RecordingProcedure, 0);
    }

    plat::Module module;
    DialogHeadless backend;
};

TEST_F(HeadlessDialogTest, PlaysTheScriptAfterInitialisationUntilTheDialogEnds)
{
    // Command 8 makes the procedure end the dialog, so the Close after it is never delivered:
    // three messages arrive, the initialisation and two commands.
    backend.script = {DialogHeadless::Command(3), DialogHeadless::Command(8),
                      DialogHeadless::Close()};
    EXPECT_EQ(Run(), 8);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].message, plat::kMsgInitDialog);
    // The first tab stop that can take the focus: the hidden one is passed over.
    EXPECT_EQ(delivered[0].focusId, 8);
    EXPECT_EQ(delivered[1].wParam, 3u);
    EXPECT_EQ(delivered[2].wParam, 8u);
    EXPECT_EQ(backend.log, (std::vector<std::string>{"dialog show", "end 8"}));
}

TEST_F(HeadlessDialogTest, FailuresAnswerTheFailureValue)
{
    EXPECT_EQ(Run(6), plat::kDialogFailed) << "missing resource";
    EXPECT_EQ(plat::RunModalDialog(nullptr, 5, nullptr, RecordingProcedure, 0),
              plat::kDialogFailed);
    EXPECT_EQ(plat::RunModalDialog(&module, 5, nullptr, nullptr, 0), plat::kDialogFailed);
    EXPECT_TRUE(delivered.empty());

    // A backend that cannot show the dialog fails the run before even the initialisation message
    // is sent.
    backend.cannotShow = true;
    EXPECT_EQ(Run(), plat::kDialogFailed);
    EXPECT_TRUE(delivered.empty());

    backend.cannotShow = false;
    // Command 3 does not end the dialog, so the script runs dry with it still open; the run then
    // fails instead of waiting for more.
    backend.script = {DialogHeadless::Command(3)};
    EXPECT_EQ(Run(), plat::kDialogFailed) << "the script ran out";
}

TEST_F(HeadlessDialogTest, QuitEndsTheLoopWithZero)
{
    struct Quitter
    {
        static intptr_t Procedure(plat::WindowHandle, uint32_t message, uintptr_t, intptr_t)
        {
            // Posts a quit without calling EndDialog, so the loop must stop by itself. The log's
            // single quit entry shows that the second command was not played.
            if (message == plat::kMsgCommand)
                plat::PostQuit(0);
            return 0;
        }
    };
    backend.script = {DialogHeadless::Command(3), DialogHeadless::Command(8)};
    EXPECT_EQ(plat::RunModalDialog(&module, 5, nullptr, Quitter::Procedure, 0), 0);
    EXPECT_EQ(backend.log, (std::vector<std::string>{"dialog show", "quit 0"}));
}
} // namespace
