/*
 * Describes the start dialog in memory and answers its messages. LauncherModule holds the template
 * under the dialog's number, and LauncherDialogProc passes the initialisation to InitDialog, which
 * places the window and embeds the web page, and the button presses to OnCommand. A button either
 * ends the dialog with its own id as the result, or opens another program or document and leaves
 * the dialog up. OleInitialised and WebHost carry what the initialisation set up beyond the dialog
 * procedure.
 */
#include "app/PLauncherDialog.h"

#include "app/PWebHost.h"
#include "platform/com/Ole.h"
#include "platform/shell/Shell.h"

bool OleInitialised = false;

namespace
{
// The buttons share one row: the browser frame ends at 7 + 298 = 305, the row runs from 310 to
// 324, and 7 units remain below it. A button that is not shown is also disabled, so the keyboard
// cannot reach it.
plat::ControlTemplate Button(int32_t id, const char* caption, int32_t x, int32_t width,
                             bool shown = true)
{
    plat::ControlTemplate control;
    control.id = id;
    control.kind = plat::ControlKind::FlatButton;
    control.caption = caption;
    control.x = x;
    control.y = 310;
    control.width = width;
    control.height = 14;
    control.visible = shown;
    control.enabled = shown;
    return control;
}

plat::DialogTemplate StartDialog()
{
    plat::DialogTemplate dialog;
    dialog.width = 443;
    dialog.height = 331;
    dialog.thinBorder = true;
    dialog.fontName = "MS Sans Serif";
    dialog.fontPoints = 8;

    // A placeholder whose window InitDialog gives to the browser; it takes no part in tabbing.
    plat::ControlTemplate frame;
    frame.id = kIdBrowserFrame;
    frame.kind = plat::ControlKind::BlackFrame;
    frame.x = 7;
    frame.y = 7;
    frame.width = 429;
    frame.height = 298;
    frame.tabStop = false;

    // Template order is the tab order.
    dialog.controls = {
        Button(kIdStartGame, "Start Game", 7, 90),
        Button(kIdGameSettings, "Game Settings", 209, 68),
        Button(kIdExit, "Exit", 373, 63),
        frame,
        Button(kIdStartWindowed, "Start in windowed mode", 103, 85, false),
        Button(kIdStartFullScreen, "Start in fullscreen mode", 7, 90, false),
        Button(kIdReadme, "Readme.txt", 285, 68),
    };
    return dialog;
}

// Halves the space left over: a window 800 wide on a screen 1920 wide goes to x = 560. One larger
// than the screen gets a negative position and overhangs both sides alike.
void CentreOnScreen(plat::WindowHandle window)
{
    const plat::Rect rect = plat::GetWindowRect(window);
    const plat::ScreenSize screen = plat::GetPrimaryScreenSize();
    const int32_t width = rect.Width();
    const int32_t height = rect.Height();
    plat::MoveWindow(window, (screen.width - width) / 2, (screen.height - height) / 2, width,
                     height, true);
}

// OLE has to be initialised before the browser object is created. When the web host cannot be
// made, the dialog still works, with an empty frame.
void InitDialog(plat::WindowHandle window)
{
    plat::SetWindowText(window, kWindowTitle);
    CentreOnScreen(window);
    if (!plat::Failed(plat::OleInitialize()))
        OleInitialised = true;
    plat::WindowHandle frame = plat::GetDialogItem(window, kIdBrowserFrame);
    WebHost = CPWebHost::Create();
    if (WebHost)
        WebHost->Embed(frame);
}

// The id passed to EndDialog tells the dialog's caller which button was chosen. Ids without a case
// are ignored.
void OnCommand(plat::WindowHandle window, int32_t id)
{
    switch (id)
    {
    case kIdStartGame:
    case kIdExit:
    case kIdStartWindowed:
    case kIdStartFullScreen:
        plat::EndDialog(window, id);
        break;
    case kIdGameSettings:
        plat::LaunchProgram(kSettingsTool);
        break;
    case kIdReadme:
        plat::OpenDocument(kReadmeFile);
        break;
    }
}

// The three messages the dialog handles go on to the default window procedure, which does
// nothing more with them and answers 0. For the initialisation that 0 means no control takes
// the focus: Enter is then the OK command, which ends nothing and starts nothing.
constexpr intptr_t kDefaultProcedureResult = 0;
} // namespace

// Built on the first call and kept until the program ends, so the handle stays valid and is the
// same each time.
plat::ModuleHandle LauncherModule()
{
    static const plat::Module module{{{kLauncherDialog, StartDialog()}}};
    return &module;
}

intptr_t LauncherDialogProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam)
{
    switch (message)
    {
    // Closing the window gives the same result as the Exit button.
    case plat::kMsgClose:
        plat::EndDialog(window, kIdExit);
        return kDefaultProcedureResult;
    case plat::kMsgInitDialog:
        InitDialog(window);
        return kDefaultProcedureResult;
    case plat::kMsgCommand:
        OnCommand(window, plat::CommandId(wParam));
        return kDefaultProcedureResult;
    default:
        return 0;
    }
}
