/*
 * Connects the settings form, which holds the values and decides what a button does, to the window
 * on screen. The form's values are shown once at the start, so the form must be loaded before; on
 * a click they are read back and the matching handler runs. The handler's result decides whether
 * the window ends and with which exit code.
 */
#include "settings/SettingsWindow.h"

#include "platform/ui/Form.h"
#include "settings/SettingsLayout.h"
#include "settings/frmSettings.h"

#include <iostream>

namespace
{
void ShowControls(plat::Form& window, const SettingsControls& controls)
{
    window.SetCheck("chkLighting", controls.chkLighting);
    window.SetCheck("chkBloom", controls.chkBloom);
    window.SetCheck("chkLog", controls.chkLog);
    window.SetOption("optHigh", controls.texture == TextureQuality::High);
    window.SetOption("optMedium", controls.texture == TextureQuality::Medium);
    window.SetOption("optLow", controls.texture == TextureQuality::Low);
}

// If no option is chosen, the texture keeps the default of SettingsControls.
SettingsControls ReadControls(const plat::Form& window)
{
    SettingsControls controls;
    controls.chkLighting = window.GetCheck("chkLighting");
    controls.chkBloom = window.GetCheck("chkBloom");
    controls.chkLog = window.GetCheck("chkLog");
    // Checked in the order the file is written: High, then Medium, then Low.
    if (window.GetOption("optHigh"))
        controls.texture = TextureQuality::High;
    else if (window.GetOption("optMedium"))
        controls.texture = TextureQuality::Medium;
    else if (window.GetOption("optLow"))
        controls.texture = TextureQuality::Low;
    return controls;
}

// Any other result, such as KeepOpen, leaves the window running.
void Finish(plat::Form& window, FormResult result)
{
    if (result == FormResult::End)
        window.End(0);
    else if (result == FormResult::EndFailed)
        window.End(1);
}
} // namespace

int RunSettingsWindow(frmSettings& form)
{
    plat::Form window(SettingsLayout());
    if (!window.Opened())
    {
        std::cerr << "settings: no display to show the window on\n";
        return 1;
    }
    ShowControls(window, form.Controls());
    auto onClick = [&](const std::string& control)
    {
        // Read before the handler is called, so that it works with what the user sees and not with
        // the values of the last click.
        form.Controls() = ReadControls(window);
        if (control == "cmdAccept")
            Finish(window, form.cmdAccept_Click());
        else if (control == "cmdCancel")
            Finish(window, form.cmdCancel_Click());
        else if (control == "cmdView")
            Finish(window, form.cmdView_Click());
    };
    // Closing the window is Cancel.
    auto onClose = [&] { Finish(window, form.cmdCancel_Click()); };
    return window.Run(onClick, onClose);
}
