#pragma once

#include "platform/ui/DialogTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
class DialogBackend;

enum class ControlKind
{
    FlatButton,
    BlackFrame, // a filled black rectangle; other windows may be embedded in it
};

// One control of a dialog template. Position and size are in dialog units.
struct ControlTemplate
{
    int32_t id = 0;
    ControlKind kind = ControlKind::FlatButton;
    std::string caption;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool visible = true;
    bool enabled = true;
    bool tabStop = true;
};

// A dialog as its resource describes it; the order of the controls is the tab order.
struct DialogTemplate
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool thinBorder = true;
    std::string title;
    std::string fontName;
    int32_t fontPoints = 8;
    std::vector<ControlTemplate> controls;
};

// The resources of a program, found by id.
struct Module
{
    std::map<int32_t, DialogTemplate> dialogs;
};
using ModuleHandle = const Module*;

// A dialog or one of its controls. The dialog's rectangle is in screen pixels, a
// control's in pixels from the dialog's client area. Backends keep their native widget
// in `native`.
struct Window
{
    int32_t id = 0;
    ControlKind kind = ControlKind::FlatButton;
    std::string text;
    Rect rect;
    bool visible = true;
    bool enabled = true;
    bool tabStop = false;
    Window* parent = nullptr;
    std::vector<std::unique_ptr<Window>> children;
    void* native = nullptr;

    // Dialogs only.
    int32_t border = 0;
    DialogProc procedure = nullptr;
    bool ended = false;
    intptr_t result = 0;
};

// Dialog units to pixels for the 8-point dialog font: one horizontal unit is a quarter
// of the font's average character width (6 px) and one vertical unit an eighth of its
// height (13 px), rounded to the nearest pixel. 443 x 331 units give 665 x 538 pixels.
int32_t HorizontalUnitsToPixels(int32_t units);
int32_t VerticalUnitsToPixels(int32_t units);

// Builds the windows of a template at its own position, not yet shown.
std::unique_ptr<Window> BuildDialog(const DialogTemplate& dialog);

// Shows the dialog resource modally and answers the result given to EndDialog, or
// kDialogFailed when the resource is missing or no dialog could be shown.
intptr_t RunModalDialog(ModuleHandle module, int32_t resourceId, WindowHandle parent,
                        DialogProc procedure, intptr_t param);

// Hands one message to the dialog's procedure; what backends use to deliver input.
intptr_t SendDialogMessage(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);

void EndDialog(WindowHandle window, intptr_t result);
void SetWindowText(WindowHandle window, const std::string& text);
std::string GetWindowText(WindowHandle window);
Rect GetWindowRect(WindowHandle window);
Rect GetClientRect(WindowHandle window);
void MoveWindow(WindowHandle window, int32_t left, int32_t top, int32_t width, int32_t height,
                bool repaint);
WindowHandle GetDialogItem(WindowHandle dialog, int32_t id);
ScreenSize GetPrimaryScreenSize();
// Ends the current modal loop as a quit request does.
void PostQuit(int32_t exitCode);

// The backend that shows dialogs: the GTK one unless a test set another. Null restores it.
void SetDialogBackend(DialogBackend* backend);
DialogBackend& CurrentDialogBackend();
} // namespace plat
