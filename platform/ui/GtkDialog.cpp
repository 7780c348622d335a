/*
 * Shows a tree of Window records as one GTK 3 window and runs it modally. RunModal builds a widget
 * for each record, stores it in the record's `native`, sends the init message and then stays in
 * gtk_main until the dialog ends. GTK signals go back to the dialog procedure as messages through
 * SendDialogMessage, so the handlers here close nothing themselves. `running` and `looping` are
 * saved and restored around each run, which lets dialogs nest. TextChanged and Moved copy a
 * changed record to its widget, and return at once while `native` is null.
 */
#include "platform/ui/GtkDialog.h"

#include "platform/ui/WebView.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <iostream>

namespace plat
{
namespace
{
// Flat buttons with a thin dark border and the small dialog font; the frame control
// is a black rectangle.
constexpr const char* kStyle = "* { font-family: sans-serif; font-size: 8pt; }\n"
                               ".dialog-body { background-color: @theme_bg_color; }\n"
                               ".dialog-edge { background-color: #000000; }\n"
                               "button.flat-button { border: 1px solid #404040;"
                               " border-radius: 0; background-image: none; box-shadow: none;"
                               " padding: 0 4px; min-height: 0; min-width: 0; }\n"
                               "button.flat-button:hover { background-color: #e8e8e8; }\n"
                               ".black-frame { background-color: #000000; }\n";

void AddStyle(GtkWidget* widget, const char* styleClass)
{
    // One provider is made on the first call and shared by later ones; the static holds its
    // reference for the life of the process.
    static GtkCssProvider* provider = nullptr;
    if (!provider)
    {
        provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, kStyle, -1, nullptr);
    }
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    // A provider added to a style context styles that one widget and not its children, so every
    // styled widget has to come through here.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_class(context, styleClass);
}

void OnClicked(GtkButton*, gpointer data)
{
    auto* control = static_cast<Window*>(data);
    // Only the low 16 bits of the id travel in the message: an id of 0x10002 would arrive as 2.
    // The control's own address goes along as the last argument.
    SendDialogMessage(control, kMsgCommand, static_cast<uintptr_t>(control->id & 0xFFFF),
                      reinterpret_cast<intptr_t>(control));
}

// Serves both delete-event and destroy-event. Returning TRUE stops GTK's default answer to
// delete-event, which would destroy the window while RunModal and the `native` pointers still
// refer to it.
gboolean OnCloseRequest(GtkWidget*, GdkEvent*, gpointer data)
{
    SendDialogMessage(static_cast<Window*>(data), kMsgClose, 0, 0);
    return TRUE; // the procedure decides whether the dialog ends
}

// The dialog manager's keys: Escape is the cancel command, Enter outside a button the
// OK command, Alt+F4 the close request even with no window manager to send it.
gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    auto* dialog = static_cast<Window*>(data);
    bool alt = (event->state & GDK_MOD1_MASK) != 0;
    if (event->keyval == GDK_KEY_F4 && alt)
    {
        SendDialogMessage(dialog, kMsgClose, 0, 0);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_Escape)
    {
        // The last argument is 0 because no control was clicked; OnClicked passes the control
        // there.
        SendDialogMessage(dialog, kMsgCommand, kIdCancel, 0);
        return TRUE;
    }
    bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    // With a button focused, Enter falls through to GTK, which presses that button, so its own
    // command is sent instead of OK.
    if (enter && (!focus || GTK_IS_WINDOW(focus)))
    {
        SendDialogMessage(dialog, kMsgCommand, kIdOk, 0);
        return TRUE;
    }
    // FALSE hands the key on to GTK, which moves the focus on Tab and presses the focused button
    // on Space.
    return FALSE;
}

GtkWidget* MakeControl(Window& control)
{
    if (control.kind == ControlKind::BlackFrame)
    {
        GtkWidget* frame = gtk_event_box_new();
        AddStyle(frame, "black-frame");
        // EmbeddingArea in WebView.cpp looks for this GtkFixed as the child of the frame's event
        // box; without it a browser would find no place to go and its activation would fail.
        gtk_container_add(GTK_CONTAINER(frame), gtk_fixed_new());
        return frame;
    }
    GtkWidget* button = gtk_button_new_with_label(control.text.c_str());
    AddStyle(button, "flat-button");
    gtk_widget_set_can_default(button, FALSE);
    gtk_widget_set_can_focus(button, control.tabStop);
    // The handler keeps the bare address of the record, so the record must outlive the button.
    // RunModal destroys the window before it returns, which ends that need.
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), &control);
    return button;
}

void PlaceControl(GtkFixed* body, Window& control, GtkWidget* widget)
{
    gtk_widget_set_size_request(widget, control.rect.Width(), control.rect.Height());
    gtk_fixed_put(body, widget, control.rect.left, control.rect.top);
    gtk_widget_set_sensitive(widget, control.enabled);
    // RunModal shows the whole tree with gtk_widget_show_all; this flag makes that call pass over
    // a control that starts hidden.
    if (!control.visible)
        gtk_widget_set_no_show_all(widget, TRUE);
    control.native = widget;
}

// The dialog's window: a black edge of the border's width around the client area.
GtkWidget* MakeDialogWindow(Window& dialog, GList** focusChain)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_title(GTK_WINDOW(window), dialog.text.c_str());
    // The window's black background shows through this margin: a border of 1 leaves a black line
    // one pixel wide around the backing.
    gtk_container_set_border_width(GTK_CONTAINER(window), static_cast<guint>(dialog.border));
    AddStyle(window, "dialog-edge");

    // A GtkFixed paints no background of its own, so the event box beneath it covers the black of
    // the window with the theme's colour.
    GtkWidget* backing = gtk_event_box_new();
    AddStyle(backing, "dialog-body");
    GtkWidget* body = gtk_fixed_new();
    Rect client = GetClientRect(&dialog);
    gtk_widget_set_size_request(body, client.Width(), client.Height());
    gtk_container_add(GTK_CONTAINER(backing), body);
    gtk_container_add(GTK_CONTAINER(window), backing);

    // The order of the children becomes the Tab order, since tab stops are appended as they are
    // met.
    for (const std::unique_ptr<Window>& control : dialog.children)
    {
        GtkWidget* widget = MakeControl(*control);
        PlaceControl(GTK_FIXED(body), *control, widget);
        if (control->tabStop)
            *focusChain = g_list_append(*focusChain, widget);
    }
    // GTK 3 marks focus chains as deprecated, hence the guards. The container copies the list, so
    // the caller still owns `focusChain` and frees it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(body), *focusChain);
    G_GNUC_END_IGNORE_DEPRECATIONS

    gtk_window_move(GTK_WINDOW(window), dialog.rect.left, dialog.rect.top);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnCloseRequest), &dialog);
    g_signal_connect(window, "destroy-event", G_CALLBACK(OnCloseRequest), &dialog);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &dialog);
    dialog.native = window;
    return window;
}

// Clears the pointers of the whole tree once the widgets are destroyed, so that a later
// TextChanged or Moved returns early instead of using a dead widget.
void ForgetNatives(Window& window)
{
    window.native = nullptr;
    for (const std::unique_ptr<Window>& child : window.children)
        ForgetNatives(*child);
}

// Handles what is already queued without waiting for more, so that a destroyed window leaves the
// screen before the caller goes on.
void FlushEvents()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}
} // namespace

intptr_t GtkDialog::RunModal(Window& dialog, intptr_t param)
{
    if (!gtk_init_check(nullptr, nullptr))
    {
        // The caller goes on as after a close; without this line nothing would say why.
        std::cerr << program_invocation_short_name << ": no display to show the dialog on\n";
        return kDialogFailed;
    }

    GList* focusChain = nullptr;
    GtkWidget* window = MakeDialogWindow(dialog, &focusChain);
    GtkWidget* first = focusChain ? GTK_WIDGET(focusChain->data) : nullptr;
    Window* firstControl = nullptr;
    // Finds the record behind the first tab stop, which the init message carries. With no tab stop
    // `first` is null and matches nothing, as each control got its widget in PlaceControl.
    for (const std::unique_ptr<Window>& control : dialog.children)
    {
        if (control->native == first)
            firstControl = control.get();
    }
    g_list_free(focusChain);

    Window* outer = running;
    running = &dialog;
    // Sent while the window is still hidden but the widgets exist, so the procedure can change
    // texts and positions unseen. If it ends the dialog here, the window is not shown and no loop
    // is entered.
    intptr_t wantsFocus = SendDialogMessage(&dialog, kMsgInitDialog,
                                            reinterpret_cast<uintptr_t>(firstControl), param);
    if (!dialog.ended)
    {
        gtk_widget_show_all(window);
        // Showing a window focuses its first control; a dialog that asked for no focus has none.
        if (wantsFocus && first)
            gtk_widget_grab_focus(first);
        else
            gtk_window_set_focus(GTK_WINDOW(window), nullptr);
        bool outerLooping = looping;
        looping = true;
        gtk_main();
        looping = outerLooping;
    }
    running = outer;

    // The widgets go first, then the pointers to them, then the queued events that the destruction
    // left behind.
    gtk_widget_destroy(window);
    ForgetNatives(dialog);
    FlushEvents();
    return dialog.result;
}

void GtkDialog::EndModal(Window& dialog)
{
    // gtk_main_quit leaves the innermost loop, so ending a dialog other than `running` must not
    // call it: that would stop the wrong one.
    if (looping && &dialog == running)
        gtk_main_quit();
}

void GtkDialog::TextChanged(Window& window)
{
    if (!window.native)
        return;
    // A record without a parent is the dialog itself, whose text is the window title. A frame
    // control shows no text and is passed over.
    if (!window.parent)
        gtk_window_set_title(GTK_WINDOW(window.native), window.text.c_str());
    else if (GTK_IS_BUTTON(window.native))
        gtk_button_set_label(GTK_BUTTON(window.native), window.text.c_str());
}

void GtkDialog::Moved(Window& window, bool repaint)
{
    if (!window.native)
        return;
    auto* widget = static_cast<GtkWidget*>(window.native);
    if (!window.parent)
        gtk_window_move(GTK_WINDOW(widget), window.rect.left, window.rect.top);
    else
    {
        // A control's rectangle counts from the corner of the dialog's body, the same GtkFixed
        // that PlaceControl put it in.
        GtkWidget* body = gtk_widget_get_parent(widget);
        if (GTK_IS_FIXED(body))
            gtk_fixed_move(GTK_FIXED(body), widget, window.rect.left, window.rect.top);
        gtk_widget_set_size_request(widget, window.rect.Width(), window.rect.Height());
    }
    if (repaint)
        gtk_widget_queue_draw(widget);
}

ScreenSize GtkDialog::PrimaryScreenSize()
{
    if (!gtk_init_check(nullptr, nullptr))
        return {};
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // A display may name no primary monitor; the first one listed then stands in for it.
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return {};
    GdkRectangle area;
    // GDK measures in application pixels: a monitor of 3840 by 2160 at scale factor 2 is reported
    // as 1920 by 1080.
    gdk_monitor_get_geometry(monitor, &area);
    return {area.width, area.height};
}

void GtkDialog::PostQuit(int32_t exitCode)
{
    // Marking the dialog as ended also covers a quit during the init message, since RunModal tests
    // the flag before it starts its loop. A dialog that has already ended keeps its result.
    if (running && !running->ended)
    {
        running->ended = true;
        running->result = 0;
    }
    if (looping)
        gtk_main_quit();
}

HResult GtkDialog::CreateBrowser(InterfaceId id, ClientSite* site, Storage* storage, void** object)
{
    return CreateWebView(id, site, storage, object);
}
} // namespace plat
