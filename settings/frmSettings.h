#pragma once

#include "settings/SetupFiles.h"

#include <functional>
#include <string>
#include <vector>

enum class TextureQuality
{
    None, // no option button selected
    High,
    Medium,
    Low
};

// What the form's controls hold. Check boxes: 0 clear, 1 ticked, 2 grey.
struct SettingsControls
{
    int chkLighting = 0;
    int chkBloom = 0;
    int chkLog = 0;
    TextureQuality texture = TextureQuality::None;

    bool operator==(const SettingsControls&) const = default;
};

// Everything the form reaches outside itself; tests put recorders here.
struct SettingsPorts
{
    ISetupFiles& files;
    std::function<void(const std::string& text, const std::string& title)> showMessage;
    std::function<bool(const std::vector<std::string>& argv)> startProgram;
};

// What the window does after an event.
enum class FormResult
{
    KeepOpen,
    End,
    EndFailed // ends with a non-zero status
};

// The settings form without its window: the four switches of "setup.ini".
class frmSettings
{
  public:
    explicit frmSettings(SettingsPorts ports);

    FormResult Form_Load();
    FormResult cmdAccept_Click();
    FormResult cmdCancel_Click();
    FormResult cmdView_Click();

    SettingsControls& Controls() { return controls; }
    const SettingsControls& Controls() const { return controls; }

  private:
    FormResult Fail(const std::string& text);

    SettingsPorts ports;
    SettingsControls controls;
};
