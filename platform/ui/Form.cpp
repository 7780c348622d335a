/*
 * Builds a GTK window from a layout measured in twips and runs it as a modal form. The constructor
 * creates the widgets through `Impl::Build`, which puts each one straight into a single layout
 * area and files it by name; the check box and option methods later find it there. `Run` stores
 * the two handlers and blocks in GTK's main loop, the static callbacks pass clicks and close
 * requests to those handlers, and a handler calls `End` to make `Run` return. The widgets
 * themselves hold the state of check boxes and options, so it can still be read after `End` has
 * hidden the window.
 */
#include "platform/ui/Form.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace plat
{
namespace
{
// Key under which each widget carries its control's name, so that `OnClicked` can tell which
// button it was given.
const char* const kNameKey = "plat-form-control";
// Compared with the rounded height: a label of 383 twips comes to 26 pixels and wraps, one of 382
// comes to 25 and does not.
const int kTwoLines = 26; // pixels: two lines of the form's font

// Keeps the form close to the small dialog font its layout was made for, so the captions fit
// the twip sizes.
const char* const kFormCss = R"(
.plat-form { font-size: 8pt; }
.plat-form button { min-height: 0; padding: 0 4px; }
.plat-form checkbutton, .plat-form radiobutton { min-height: 0; padding: 0; }
.plat-form check, .plat-form radio { min-width: 12px; min-height: 12px; margin: 0 4px 0 0; }
)";

// These words form the kind column of the dump, so whatever reads the dump depends on them.
const char* KindName(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::Label:
        return "label";
    case ControlKind::Frame:
        return "frame";
    case ControlKind::CheckBox:
        return "check";
    case ControlKind::OptionButton:
        return "option";
    case ControlKind::CommandButton:
        return "button";
    }
    return "?";
}

// Leaves the label alone when the control asks for nothing special, so the style sheet's size
// stays in force. The widget may be null or something other than a label, as a frame's or button's
// child can be.
void ApplyFont(GtkWidget* label, const FormControl& control)
{
    if (!label || !GTK_IS_LABEL(label) ||
        (control.fontFamily.empty() && control.fontPoints <= 0 && !control.bold))
        return;
    PangoAttrList* attributes = pango_attr_list_new();
    if (!control.fontFamily.empty())
        pango_attr_list_insert(attributes, pango_attr_family_new(control.fontFamily.c_str()));
    // Pango counts sizes in 1/1024 point, so 8.25 points become 8448.
    if (control.fontPoints > 0)
        pango_attr_list_insert(attributes, pango_attr_size_new(static_cast<int>(
                                               std::lround(control.fontPoints * PANGO_SCALE))));
    if (control.bold)
        pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    // The label holds its own reference to the list, and the list owns the attributes put into it,
    // so this one call is all the clean-up needed.
    pango_attr_list_unref(attributes);
}

// A tab or newline inside a caption or tooltip would split the dump's tab-separated row, so each
// becomes a space.
std::string OneLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return text;
}
} // namespace

int TwipsToPixels(int twips)
{
    // Rounds to the nearest pixel where an integer division would cut off: 100 twips give 7, not
    // 6.
    return static_cast<int>(std::lround(twips / 15.0));
}

struct Form::Impl
{
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr; // holds the controls at their places
    std::vector<FormControl> controls;
    std::map<std::string, GtkWidget*> widgets;
    std::map<std::string, GtkWidget*> groupNone; // per container: the hidden "none selected" button
    ClickHandler onClick;
    CloseHandler onClose;
    int status = 0;
    bool running = false;
    bool dumped = false;

    // Answers null for an unknown name, and for every name when no window was built; the public
    // methods rely on that.
    GtkWidget* Find(const std::string& name) const
    {
        auto found = widgets.find(name);
        return found == widgets.end() ? nullptr : found->second;
    }

    void Build(const FormLayout& layout);
    GtkWidget* Create(const FormControl& control);
    GtkWidget* CreateOption(const FormControl& control);
    void Place(GtkWidget* widget, const FormControl& control) const;
    void SetFocusChain();
    void WriteDump() const;
    std::string ValueText(const FormControl& control) const;

    static void OnClicked(GtkButton* button, gpointer self);
    static void OnToggled(GtkToggleButton* button, gpointer self);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cairo, gpointer self);
    static gboolean OnIdleDump(gpointer self);
};

void Form::Impl::Build(const FormLayout& layout)
{
    // Copied before any widget is made, because `Place` searches this list for the parent frame,
    // which may stand later in the layout than the control it holds.
    controls = layout.controls;
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), layout.caption.c_str());
    if (!layout.iconName.empty())
        gtk_window_set_icon_name(GTK_WINDOW(window), layout.iconName.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "plat-form");

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kFormCss, -1, nullptr);
    // The provider applies to the whole screen, not just this window; the "plat-form" class set
    // above is what limits its rules to forms.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                              GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    // The window's size is the layout's whatever the fonts: a layout container asks for no more
    // than its own size, where a fixed container would grow by its controls' measured sizes
    // (a wrapping label measures itself at its narrowest and asks for dozens of lines).
    const int width = TwipsToPixels(layout.width);
    const int height = TwipsToPixels(layout.height);
    area = gtk_layout_new(nullptr, nullptr);
    gtk_layout_set_size(GTK_LAYOUT(area), static_cast<guint>(width), static_cast<guint>(height));
    gtk_widget_set_size_request(area, width, height);
    gtk_container_add(GTK_CONTAINER(window), area);
    for (const FormControl& control : controls)
    {
        GtkWidget* widget = Create(control);
        // The widget gets its own copy of the name and frees it with `g_free` when it is
        // destroyed.
        g_object_set_data_full(G_OBJECT(widget), kNameKey, g_strdup(control.name.c_str()), g_free);
        if (!control.tooltip.empty())
            gtk_widget_set_tooltip_text(widget, control.tooltip.c_str());
        Place(widget, control);
        // A second control of the same name would replace the first here, leaving the first on
        // screen but out of reach of `Find`.
        widgets[control.name] = widget;
    }
    // Has to follow the loop, since it looks up the widgets by name.
    SetFocusChain();
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
    // Connected to run after the window's own drawing, and only when a dump is wanted.
    if (std::getenv("BRELOCK_FORM_DUMP"))
        g_signal_connect_after(window, "draw", G_CALLBACK(OnDraw), this);
}

GtkWidget* Form::Impl::Create(const FormControl& control)
{
    GtkWidget* widget = nullptr;
    switch (control.kind)
    {
    case ControlKind::Label:
        widget = gtk_label_new(control.caption.c_str());
        // Only a label with room for more than one line wraps; a one-line label keeps its
        // caption whole even where the font runs wider than the layout's.
        if (TwipsToPixels(control.height) >= kTwoLines)
        {
            gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
            // A wrapping label would otherwise ask for its whole text on one line, and the
            // window, which takes its natural size, would grow to that width.
            gtk_label_set_max_width_chars(GTK_LABEL(widget), 1);
        }
        gtk_label_set_xalign(GTK_LABEL(widget), 0);
        gtk_label_set_yalign(GTK_LABEL(widget), 0);
        ApplyFont(widget, control);
        return widget;
    case ControlKind::Frame:
        widget = gtk_frame_new(control.caption.c_str());
        ApplyFont(gtk_frame_get_label_widget(GTK_FRAME(widget)), control);
        return widget;
    case ControlKind::CheckBox:
        widget = gtk_check_button_new_with_label(control.caption.c_str());
        g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), this);
        break;
    case ControlKind::OptionButton:
        widget = CreateOption(control);
        break;
    case ControlKind::CommandButton:
        widget = gtk_button_new_with_label(control.caption.c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), this);
        break;
    }
    // Only the three button kinds get here; each keeps its caption in a label that is its single
    // child. Labels and frames have returned above.
    ApplyFont(gtk_bin_get_child(GTK_BIN(widget)), control);
    return widget;
}

// Toolkit option groups always hold a selected button; a hidden member of each group stands
// for "none selected" until the form selects one.
GtkWidget* Form::Impl::CreateOption(const FormControl& control)
{
    // A reference into the map, so the button made below is stored for the other options of the
    // same container. Options placed on the form itself share the empty key.
    GtkWidget*& none = groupNone[control.parent];
    if (!none)
    {
        none = gtk_radio_button_new(nullptr);
        // The hidden button is put in no container that would own it, so the form takes the
        // reference itself and gives it back in its destructor.
        g_object_ref_sink(none);
    }
    return gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none),
                                                       control.caption.c_str());
}

void Form::Impl::Place(GtkWidget* widget, const FormControl& control) const
{
    int left = control.left;
    int top = control.top;
    // Frames do not contain their controls as widgets; the frame's corner is added to the position
    // instead. The sum is made in twips and rounded once: 100 in a frame at 100 gives 200 twips or
    // 13 pixels, where rounding each part would give 14.
    for (const FormControl& frame : controls)
    {
        if (!control.parent.empty() && frame.name == control.parent)
        {
            left += frame.left;
            top += frame.top;
        }
    }
    gtk_widget_set_size_request(widget, TwipsToPixels(control.width),
                                TwipsToPixels(control.height));
    gtk_layout_put(GTK_LAYOUT(area), widget, TwipsToPixels(left), TwipsToPixels(top));
}

void Form::Impl::SetFocusChain()
{
    std::vector<const FormControl*> stops;
    for (const FormControl& control : controls)
        if (control.tabIndex >= 0)
            stops.push_back(&control);
    // A stable sort, so controls with equal tab indexes keep the layout's order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const FormControl* a, const FormControl* b)
                     { return a->tabIndex < b->tabIndex; });
    GList* chain = nullptr;
    for (const FormControl* control : stops)
        chain = g_list_append(chain, Find(control->name));
    // GTK 3 marks the focus chain call as deprecated; the macros silence the warning for this call
    // alone.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(area), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
}

std::string Form::Impl::ValueText(const FormControl& control) const
{
    GtkWidget* widget = Find(control.name);
    if (control.kind == ControlKind::CheckBox)
    {
        // Grey is a flag of its own beside the tick, so it has to be tested first.
        if (gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(widget)))
            return "2";
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? "1" : "0";
    }
    if (control.kind == ControlKind::OptionButton)
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? "1" : "0";
    return "-";
}

// One line a control: name, kind, x, y, width, height (pixels within the window), value,
// caption, tooltip; tab separated. Written whole, then renamed, so a reader never sees half.
void Form::Impl::WriteDump() const
{
    // Reached only by way of `OnDraw`, which `Build` connects only if the variable is set.
    std::string path = std::getenv("BRELOCK_FORM_DUMP");
    std::string pending = path + ".part";
    {
        // The block closes the file, and so flushes it, before the rename below.
        std::ofstream out(pending, std::ios::binary | std::ios::trunc);
        out << "window\t" << OneLine(gtk_window_get_title(GTK_WINDOW(window))) << '\n';
        for (const FormControl& control : controls)
        {
            GtkWidget* widget = Find(control.name);
            int x = 0;
            int y = 0;
            // Turns the widget's own corner into window coordinates, so controls of a frame are
            // listed from the window's corner as well.
            gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
            out << control.name << '\t' << KindName(control.kind) << '\t' << x << '\t' << y << '\t'
                << gtk_widget_get_allocated_width(widget) << '\t'
                << gtk_widget_get_allocated_height(widget) << '\t' << ValueText(control) << '\t'
                << OneLine(control.caption) << '\t' << OneLine(control.tooltip) << '\n';
        }
        // After a failed write the rename is skipped, and a dump already under the final name
        // stays as it was.
        if (!out)
            return;
    }
    std::rename(pending.c_str(), path.c_str());
}

void Form::Impl::OnClicked(GtkButton* button, gpointer self)
{
    auto* impl = static_cast<Impl*>(self);
    const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(button), kNameKey));
    if (impl->onClick && name)
        impl->onClick(name);
}

// A grey check box becomes an ordinary one as soon as the user changes it.
void Form::Impl::OnToggled(GtkToggleButton* button, gpointer)
{
    gtk_toggle_button_set_inconsistent(button, FALSE);
}

gboolean Form::Impl::OnDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* impl = static_cast<Impl*>(self);
    if (impl->onClose)
        impl->onClose();
    // TRUE keeps GTK from destroying the window, which the form still uses. Closing therefore only
    // asks: the window stays until the close handler calls `End`.
    return TRUE;
}

gboolean Form::Impl::OnDraw(GtkWidget*, cairo_t*, gpointer self)
{
    auto* impl = static_cast<Impl*>(self);
    if (!impl->dumped)
    {
        // A window is drawn many times; the flag lets only the first drawing queue a dump. The
        // writing waits for the idle callback, so it does not happen in the middle of drawing.
        impl->dumped = true;
        g_idle_add(OnIdleDump, impl);
    }
    return FALSE;
}

gboolean Form::Impl::OnIdleDump(gpointer self)
{
    static_cast<Impl*>(self)->WriteDump();
    return G_SOURCE_REMOVE;
}

Form::Form(const FormLayout& layout) : impl(std::make_unique<Impl>())
{
    // Without a display `window` stays null, and that is what `Opened`, `Run`, `End` and the
    // destructor test.
    if (gtk_init_check(nullptr, nullptr))
        impl->Build(layout);
}

Form::~Form()
{
    if (impl->window)
        gtk_widget_destroy(impl->window);
    for (auto& [container, none] : impl->groupNone)
        g_object_unref(none);
    // Lets GTK finish the events left by the destruction, so the window really leaves the screen
    // even if no main loop runs afterwards. `impl` is still alive here, as members go after this
    // body.
    while (gtk_events_pending())
        gtk_main_iteration();
}

bool Form::Opened() const
{
    return impl->window != nullptr;
}

void Form::SetCheck(const std::string& name, int value)
{
    GtkWidget* widget = impl->Find(name);
    if (!widget || !GTK_IS_CHECK_BUTTON(widget))
        return;
    // The order matters: a change of the tick emits "toggled", and `OnToggled` then clears the
    // grey flag. Turning a ticked box grey first unticks it, which clears the flag, and then sets
    // the flag; the other way round it would end up plain and clear.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), value == 1);
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(widget), value == 2);
}

int Form::GetCheck(const std::string& name) const
{
    GtkWidget* widget = impl->Find(name);
    if (!widget || !GTK_IS_CHECK_BUTTON(widget))
        return 0;
    if (gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(widget)))
        return 2;
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? 1 : 0;
}

void Form::SetOption(const std::string& name, bool selected)
{
    GtkWidget* widget = impl->Find(name);
    if (!widget || !GTK_IS_RADIO_BUTTON(widget))
        return;
    // GTK itself clears the group's previous choice, including the hidden button.
    if (selected)
    {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), TRUE);
        return;
    }
    // Clearing an option that is not selected must change nothing; going on would drop the
    // selection of another option in its group.
    if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)))
        return;
    // A radio button cannot be switched off by itself, only by selecting another of its group, so
    // the hidden button of the same container is selected instead.
    for (const FormControl& control : impl->controls)
        if (control.name == name)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(impl->groupNone[control.parent]), TRUE);
}

bool Form::GetOption(const std::string& name) const
{
    GtkWidget* widget = impl->Find(name);
    return widget && GTK_IS_RADIO_BUTTON(widget) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
}

int Form::Run(ClickHandler onClick, CloseHandler onClose)
{
    if (!impl->window)
        return -1;
    // Stored before the window is shown, since events can reach the callbacks as soon as the loop
    // starts.
    impl->onClick = std::move(onClick);
    impl->onClose = std::move(onClose);
    gtk_widget_show_all(impl->window);
    impl->running = true;
    gtk_main();
    // Read after the loop has ended, so it is the value `End` left.
    return impl->status;
}

void Form::End(int status)
{
    impl->status = status;
    if (impl->window)
        gtk_widget_hide(impl->window);
    // `gtk_main_quit` is valid only inside a running main loop. The flag skips it when `End` is
    // called before `Run` or a second time, though the status is still stored.
    if (impl->running)
    {
        impl->running = false;
        gtk_main_quit();
    }
}
} // namespace plat
