#include "platform/ui/MessageBox.h"

#include <gtk/gtk.h>

#include <iostream>

namespace plat
{
namespace
{
// The visible window of this program the box belongs to, if any.
GtkWindow* ActiveWindow()
{
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
    {
        GtkWindow* window = GTK_WINDOW(item->data);
        // Tooltips are windows too; only a real top-level window can own the box.
        if (!found && gtk_widget_get_visible(GTK_WIDGET(window)) &&
            gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL)
            found = window;
    }
    g_list_free(windows);
    return found;
}
} // namespace

void ShowMessageBox(const std::string& text, const std::string& title)
{
    if (!gtk_init_check(nullptr, nullptr))
    {
        std::cerr << title << ": " << text << '\n';
        return;
    }
    GtkWindow* owner = ActiveWindow();
    GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // A box shown before any window (or after the last one closed) would otherwise sit in the
    // screen's corner.
    gtk_window_set_position(GTK_WINDOW(box),
                            owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    while (gtk_events_pending())
        gtk_main_iteration();
}
} // namespace plat
