/*
 * Sends messages straight to the launcher's dialog procedure, with no message loop, and checks the
 * effects. The window is built from the module's own dialog template, and a result shows either in
 * its ended and result fields or in the log of the fixture's dialog object, where program starts
 * and window moves appear as text lines. Both keep their contents between messages, so loops clear
 * them before each case.
 */
#include "app/PLauncherDialog.h"

#include "LauncherFolder.h"

#include <gtest/gtest.h>

namespace
{
class LauncherDialogTest : public LauncherFolder
{
  protected:
    void SetUp() override
    {
        LauncherFolder::SetUp();
        window = plat::BuildDialog(LauncherModule()->dialogs.at(kLauncherDialog));
        window->procedure = LauncherDialogProc;
    }

    // Calls the procedure directly and returns its raw answer, with the last message parameter
    // fixed at 0.
    intptr_t Send(uint32_t message, uintptr_t wParam)
    {
        return LauncherDialogProc(window.get(), message, wParam, 0);
    }

    std::unique_ptr<plat::Window> window;
};

struct CommandCase
{
    uintptr_t wParam;
    bool ends;
    // Compared only when the command ends the dialog.
    intptr_t result;
    std::vector<std::string> started;
};

TEST_F(LauncherDialogTest, CommandsEndTheDialogOrStartProgramsByTheLowWordOfTheirId)
{
    const std::string settings = "start ./settings";
    const std::string readme = "start xdg-open ./README - THIS ONE IS ACTUALLY IMPORTANT.txt";
    // Only the low 16 bits select the command: (1 << 16) | 1002 acts as 1002, and (1 << 32) | 1000
    // as 1000. Ids just outside the range, 999 and 1006, do nothing, and neither do the standard
    // OK and Cancel ids.
    const CommandCase cases[] = {
        {1000, true, 1000, {}},
        {1001, false, 0, {settings}},
        {1002, true, 1002, {}},
        {1003, true, 1003, {}},
        {1004, true, 1004, {}},
        {1005, false, 0, {readme}},
        {plat::kIdOk, false, 0, {}},
        {plat::kIdCancel, false, 0, {}},
        {999, false, 0, {}},
        {1006, false, 0, {}},
        {(uintptr_t{1} << 16) | 1002, true, 1002, {}},
        {(uintptr_t{7} << 16) | 1001, false, 0, {settings}},
        {(uintptr_t{1} << 32) | 1000, true, 1000, {}},
        {(uintptr_t{1} << 16) | 999, false, 0, {}},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE("wParam " + std::to_string(c.wParam));
        window->ended = false;
        window->result = 0;
        dialog.log.clear();
        Send(plat::kMsgCommand, c.wParam);
        EXPECT_EQ(window->ended, c.ends);
        if (c.ends)
        {
            EXPECT_EQ(window->result, c.result);
        }
        // The log can hold other kinds of lines, so just the program starts are compared, in
        // order.
        std::vector<std::string> started;
        for (const std::string& line : dialog.log)
        {
            if (line.rfind("start", 0) == 0)
                started.push_back(line);
        }
        EXPECT_EQ(started, c.started);
    }
}

// On a FAT or NTFS game folder every file shows as executable; the read-me is still a document.
TEST_F(LauncherDialogTest, ReadmeIsOpenedWhateverItsModeBits)
{
    // The second text is a shell script with its executable bits set, the case in which launching
    // the file directly would run it. Both must go through xdg-open.
    for (const char* text : {"read me\n", "#!/bin/sh\necho ran > ran\n"})
    {
        SCOPED_TRACE(text);
        WriteFile(kReadmeFile, text);
        std::filesystem::permissions(kReadmeFile, std::filesystem::perms(0755));
        dialog.log.clear();
        Send(plat::kMsgCommand, kIdReadme);
        EXPECT_EQ(dialog.log, std::vector<std::string>{
                                  "start xdg-open ./README - THIS ONE IS ACTUALLY IMPORTANT.txt"});
    }
}

TEST_F(LauncherDialogTest, CloseEndsWithTheExitResult)
{
    Send(plat::kMsgClose, 0);
    EXPECT_TRUE(window->ended);
    EXPECT_EQ(window->result, kIdExit);
}

TEST_F(LauncherDialogTest, InitialisationIsNeverACommandWhateverItsWParam)
{
    // As commands, 1000 and 1002 would end the dialog and 1001 and 1005 would start programs. The
    // last value is a real control's pointer, since this message carries the control due to get
    // the focus in wParam.
    for (uintptr_t wParam : {uintptr_t{1000}, uintptr_t{1002}, uintptr_t{1001}, uintptr_t{1005},
                             reinterpret_cast<uintptr_t>(plat::GetDialogItem(window.get(), 1000))})
    {
        SCOPED_TRACE(wParam);
        dialog.log.clear();
        EXPECT_EQ(Send(plat::kMsgInitDialog, wParam), 0) << "no control takes the focus";
        EXPECT_FALSE(window->ended);
        for (const std::string& line : dialog.log)
            EXPECT_NE(line.rfind("start", 0), 0u) << line;
        EXPECT_EQ(plat::GetWindowText(window.get()), "Brelock");
        // Initialisation sets WebHost, a global, so each pass closes, releases and clears it
        // before the next message creates another.
        WebHost->CloseBrowser();
        WebHost->Release();
        WebHost = nullptr;
    }
}

TEST_F(LauncherDialogTest, OtherMessagesAreNotHandled)
{
    for (uint32_t message : {0u, 0x0002u, 0x0100u, 0x0112u})
        EXPECT_EQ(Send(message, kIdStartGame), 0);
    EXPECT_FALSE(window->ended);
    EXPECT_TRUE(dialog.log.empty());
}

struct CentreCase
{
    plat::ScreenSize screen;
    int32_t left;
    int32_t top;
};

TEST_F(LauncherDialogTest, InitialisationCentresOnThePrimaryScreenTruncatingTowardZero)
{
    // The dialog is 665 x 538 pixels inside a one-pixel border: 667 x 540.
    const CentreCase cases[] = {
        {{1024, 768}, 178, 114}, {{1920, 1080}, 626, 270}, {{667, 540}, 0, 0},
        {{640, 480}, -13, -30},  {{600, 529}, -33, -5},
    };
    // Each offset is half of screen minus window: (1024 - 667) / 2 = 178.5 becomes 178. On a
    // screen smaller than the dialog the offset is negative and still loses its fraction toward
    // zero: (640 - 667) / 2 = -13.5 becomes -13, where rounding down would give -14.
    for (const CentreCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
        window->rect = {300, 200, 967, 740}; // wherever it was placed
        dialog.screen = c.screen;
        dialog.log.clear();
        Send(plat::kMsgInitDialog, 0);
        const plat::Rect rect = plat::GetWindowRect(window.get());
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.Width(), 667);
        EXPECT_EQ(rect.Height(), 540);
        // The dialog is moved exactly once, with its size unchanged and a repaint requested.
        EXPECT_EQ(Count("move dialog " + std::to_string(c.left) + " " + std::to_string(c.top) +
                        " 667 540 repaint"),
                  1u);
        WebHost->CloseBrowser();
        WebHost->Release();
        WebHost = nullptr;
    }
}

TEST_F(LauncherDialogTest, TemplateHidesAndDisablesTheWindowModeButtons)
{
    const plat::DialogTemplate& dialogTemplate = LauncherModule()->dialogs.at(kLauncherDialog);
    std::vector<int32_t> tabOrder;
    for (const plat::ControlTemplate& control : dialogTemplate.controls)
    {
        bool windowMode = control.id == kIdStartWindowed || control.id == kIdStartFullScreen;
        EXPECT_EQ(control.visible, !windowMode) << control.id;
        EXPECT_EQ(control.enabled, !windowMode) << control.id;
        // A hidden control is left out even if it is a tab stop, so this is the order a user can
        // really step through.
        if (control.tabStop && control.visible)
            tabOrder.push_back(control.id);
    }
    EXPECT_EQ(tabOrder, (std::vector<int32_t>{1000, 1001, 1002, 1005}));
}
} // namespace
