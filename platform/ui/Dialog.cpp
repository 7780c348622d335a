/*
 * Turns dialog templates into trees of Window objects and answers window calls from those trees,
 * leaving the modal run and the display to a backend. RunModalDialog builds the tree, attaches the
 * procedure and hands it over. Calls that change text, position or the result write the Window
 * first and then notify the backend, so it finds the new values in place.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/DialogBackend.h"
#include "platform/ui/GtkDialog.h"

#include <cstdlib>

namespace plat
{
namespace
{
DialogBackend* chosenBackend = nullptr;

// Rounds half away from zero, as the unit conversion of dialog templates does.
int32_t ScaleRounded(int32_t value, int32_t numerator, int32_t denominator)
{
    // Widening to 64 bits first keeps the product, and the magnitude of the smallest int32_t, from
    // overflowing. Doubling lets half the denominator be added exactly: 3 units at 6/4 give (36 +
    // 4) / 8 = 5, and -3 gives -5.
    int64_t magnitude = std::llabs(static_cast<int64_t>(value)) * numerator;
    int64_t scaled = (magnitude * 2 + denominator) / (denominator * 2);
    return static_cast<int32_t>(value < 0 ? -scaled : scaled);
}

// Climbs to the root of the tree, so a control's handle serves as well as the dialog's own; null
// stays null.
Window* DialogOf(WindowHandle window)
{
    while (window && window->parent)
        window = window->parent;
    return window;
}

std::unique_ptr<Window> BuildControl(const ControlTemplate& control, Window* dialog)
{
    auto window = std::make_unique<Window>();
    window->id = control.id;
    window->kind = control.kind;
    window->text = control.caption;
    window->rect.left = HorizontalUnitsToPixels(control.x);
    window->rect.top = VerticalUnitsToPixels(control.y);
    // Position and width are rounded separately, so x = 1 with width 1 ends at 2 + 2 = 4, although
    // 2 units alone convert to 3.
    window->rect.right = window->rect.left + HorizontalUnitsToPixels(control.width);
    window->rect.bottom = window->rect.top + VerticalUnitsToPixels(control.height);
    window->visible = control.visible;
    window->enabled = control.enabled;
    window->tabStop = control.tabStop;
    window->parent = dialog;
    return window;
}
} // namespace

int32_t HorizontalUnitsToPixels(int32_t units)
{
    return ScaleRounded(units, 6, 4);
}

int32_t VerticalUnitsToPixels(int32_t units)
{
    return ScaleRounded(units, 13, 8);
}

std::unique_ptr<Window> BuildDialog(const DialogTemplate& dialog)
{
    auto window = std::make_unique<Window>();
    window->text = dialog.title;
    window->border = dialog.thinBorder ? 1 : 0;
    window->rect.left = HorizontalUnitsToPixels(dialog.x);
    window->rect.top = VerticalUnitsToPixels(dialog.y);
    // The border is added on both sides, so the client area keeps exactly the template's converted
    // size.
    window->rect.right =
        window->rect.left + HorizontalUnitsToPixels(dialog.width) + 2 * window->border;
    window->rect.bottom =
        window->rect.top + VerticalUnitsToPixels(dialog.height) + 2 * window->border;
    // Controls keep a raw pointer to the dialog, which owns them; the heap allocation keeps that
    // address valid when the unique_ptr is returned.
    for (const ControlTemplate& control : dialog.controls)
        window->children.push_back(BuildControl(control, window.get()));
    return window;
}

intptr_t RunModalDialog(ModuleHandle module, int32_t resourceId, WindowHandle parent,
                        DialogProc procedure, intptr_t param)
{
    if (!module || !procedure)
        return kDialogFailed;
    auto found = module->dialogs.find(resourceId);
    if (found == module->dialogs.end())
        return kDialogFailed;
    // The tree lives only until RunModal returns, so handles to the dialog or its controls must
    // not be used after that.
    std::unique_ptr<Window> dialog = BuildDialog(found->second);
    dialog->procedure = procedure;
    return CurrentDialogBackend().RunModal(*dialog, param);
}

intptr_t SendDialogMessage(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Window* top = DialogOf(dialog);
    if (!top || !top->procedure)
        return 0;
    return top->procedure(top, message, wParam, lParam);
}

void EndDialog(WindowHandle window, intptr_t result)
{
    Window* dialog = DialogOf(window);
    if (!dialog)
        return;
    // Only records the outcome and tells the backend; the Window itself stays alive until
    // RunModalDialog leaves.
    dialog->ended = true;
    dialog->result = result;
    CurrentDialogBackend().EndModal(*dialog);
}

void SetWindowText(WindowHandle window, const std::string& text)
{
    if (!window)
        return;
    window->text = text;
    CurrentDialogBackend().TextChanged(*window);
}

std::string GetWindowText(WindowHandle window)
{
    return window ? window->text : std::string();
}

Rect GetWindowRect(WindowHandle window)
{
    if (!window)
        return {};
    Rect rect = window->rect;
    // Each rect is relative to its parent's client area, so every ancestor adds its origin and
    // border: a control at left 10 in a dialog at 100 with border 1 lands at 111.
    for (Window* parent = window->parent; parent; parent = parent->parent)
    {
        int32_t dx = parent->rect.left + parent->border;
        int32_t dy = parent->rect.top + parent->border;
        rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
    return rect;
}

Rect GetClientRect(WindowHandle window)
{
    if (!window)
        return {};
    return {0, 0, window->rect.Width() - 2 * window->border,
            window->rect.Height() - 2 * window->border};
}

void MoveWindow(WindowHandle window, int32_t left, int32_t top, int32_t width, int32_t height,
                bool repaint)
{
    if (!window)
        return;
    window->rect = {left, top, left + width, top + height};
    CurrentDialogBackend().Moved(*window, repaint);
}

WindowHandle GetDialogItem(WindowHandle dialog, int32_t id)
{
    if (!dialog)
        return nullptr;
    // Searches direct children only, and the first match wins when ids repeat.
    for (const std::unique_ptr<Window>& child : dialog->children)
    {
        if (child->id == id)
            return child.get();
    }
    return nullptr;
}

ScreenSize GetPrimaryScreenSize()
{
    return CurrentDialogBackend().PrimaryScreenSize();
}

void PostQuit(int32_t exitCode)
{
    CurrentDialogBackend().PostQuit(exitCode);
}

void SetDialogBackend(DialogBackend* backend)
{
    chosenBackend = backend;
}

DialogBackend& CurrentDialogBackend()
{
    // Built on the first call, even when another backend is chosen; the chosen one is not owned
    // and must outlive its use.
    static GtkDialog gtk;
    return chosenBackend ? *chosenBackend : gtk;
}
} // namespace plat
