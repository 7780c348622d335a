/*
 * Builds the description of the settings window as plain data: a small helper fills in one
 * control, and SettingsLayout gathers them with the window's caption, icon name and size. The
 * control names are the keys by which the window code reads states and recognises clicks, so
 * renaming one here means renaming it there.
 */
#include "settings/SettingsLayout.h"

namespace
{
using plat::ControlKind;

// Controls that take no place in the tab order keep -1, and those set directly on the window keep
// an empty parent.
plat::FormControl Control(const char* name, ControlKind kind, const char* caption,
                          const char* tooltip, int left, int top, int width, int height,
                          int tabIndex = -1, const char* parent = "")
{
    plat::FormControl control;
    control.name = name;
    control.kind = kind;
    control.caption = caption;
    control.tooltip = tooltip;
    control.left = left;
    control.top = top;
    control.width = width;
    control.height = height;
    control.tabIndex = tabIndex;
    control.parent = parent;
    return control;
}
} // namespace

plat::FormLayout SettingsLayout()
{
    // Serves both as the frame's own name and as its children's parent, so the two must stay
    // equal.
    const char* frame = "fraSettings";
    plat::FormControl settingsFrame =
        Control(frame, ControlKind::Frame, "Settings", "", 240, 840, 5175, 1815);
    // The font is set before the control list is built, because the list takes a copy of the
    // frame.
    settingsFrame.fontFamily = "MS Sans Serif";
    settingsFrame.fontPoints = 8.25;
    settingsFrame.bold = true;

    plat::FormLayout layout;
    layout.caption = "  Game Settings";
    layout.iconName = "preferences-system";
    // Room for the controls plus the margin they keep from the left edge.
    layout.width = 5655;
    // The lowest buttons end at 2760 + 375 = 3135, and 240 more give 3375. The width works alike:
    // 240 + 5175 + 240 = 5655.
    layout.height = 3375;
    // Children of the frame are placed from its corner, the others from the window's. The quality
    // label at 840 inside the frame, itself at 840, therefore lines up with the option buttons at
    // 1680, which have no parent.
    layout.controls = {
        Control("lblDescription", ControlKind::Label,
                "If the game plays slow or choppy, turning off or tuning down some of the graphic "
                "features may improve performance. Unselect features or lower the values to gain "
                "performance.",
                "", 240, 120, 5175, 615),
        settingsFrame,
        Control("chkLighting", ControlKind::CheckBox, "Dynamic Lighting",
                "Display or ignore dynamic lights", 240, 360, 1575, 255, 0, frame),
        Control("chkBloom", ControlKind::CheckBox, "Post Processing",
                "Enable or disable bloom and DOF", 2040, 360, 1455, 255, 1, frame),
        Control("lblQuality", ControlKind::Label, "Texture Quality", "", 240, 840, 1065, 195, -1,
                frame),
        Control("chkLog", ControlKind::CheckBox,
                "Enable log file in game folder to help identify problems.",
                "Enable or disable logging", 240, 1320, 4695, 255, 5, frame),
        Control("optLow", ControlKind::OptionButton, "Low", "25% texture value", 1800, 1680, 735,
                255, 2),
        Control("optMedium", ControlKind::OptionButton, "Medium", "50% texture value", 2640, 1680,
                975, 255, 3),
        Control("optHigh", ControlKind::OptionButton, "High", "100% texture value", 3720, 1680, 735,
                255, 4),
        Control("cmdAccept", ControlKind::CommandButton, "Accept", "Accept changes and close", 4440,
                2760, 975, 375, 6),
        Control("cmdCancel", ControlKind::CommandButton, "Cancel", "Cancel changes and close", 3240,
                2760, 1095, 375, 7),
        Control("cmdView", ControlKind::CommandButton, "View Log", "View available log file", 240,
                2760, 1095, 375, 8),
    };
    return layout;
}
