/*
 * Turns the items of setup.ini into control values and writes them back on Accept. LoadItem and
 * SavedItem pick an item by the same four key prefixes, and an item that matches none of them is
 * kept as it was read. Form_Load has to fill the controls before cmdAccept_Click saves them, or
 * the defaults would be written. Files, messages and programs are reached through the ports, and
 * each handler's FormResult tells the window whether to stay open.
 */
#include "settings/frmSettings.h"

#include "settings/SetupItems.h"

#include <optional>

namespace
{
const std::string kSetupName = "setup.ini";
const std::string kTempName = "setup.tmp";
const std::string kLogName = "Brelock-Game.log";
const std::string kViewer = "xdg-open";
const std::string kErrorTitle = "Game Settings";

const std::string kLighting = "dynamiclighting";
const std::string kTexture = "dividetexturesize";
const std::string kLog = "producelogfiles";
const std::string kBloom = "postprocessing";

// An item shorter than the key compares unequal, so no length check is needed. The match is
// case-sensitive and ignores whatever follows the key.
bool StartsWith(const std::string& item, const std::string& key)
{
    return item.compare(0, key.size(), key) == 0;
}

// The item's last character as a number; nothing when it is not a digit.
std::optional<int> LastDigit(const std::string& item)
{
    if (item.empty() || item.back() < '0' || item.back() > '9')
        return std::nullopt;
    return item.back() - '0';
}

// Looks at the last character only: "postprocessing=12" gives 2, while 3 to 9 or a non-digit is
// refused and leaves check untouched.
bool ReadCheck(const std::string& item, int& check)
{
    std::optional<int> value = LastDigit(item);
    if (!value || *value > 2)
        return false;
    check = *value;
    return true;
}

// A digit other than 0, 2 or 4 is accepted but leaves texture as it was, so a fresh form stays at
// None.
bool ReadTexture(const std::string& item, TextureQuality& texture)
{
    std::optional<int> value = LastDigit(item);
    if (!value)
        return false;
    if (*value == 0)
        texture = TextureQuality::High;
    else if (*value == 2)
        texture = TextureQuality::Medium;
    else if (*value == 4)
        texture = TextureQuality::Low;
    return true;
}

// Applies one item to the controls; false when its value cannot be taken.
bool LoadItem(const std::string& item, SettingsControls& controls)
{
    if (StartsWith(item, kLighting))
        return ReadCheck(item, controls.chkLighting);
    if (StartsWith(item, kTexture))
        return ReadTexture(item, controls.texture);
    if (StartsWith(item, kLog))
        return ReadCheck(item, controls.chkLog);
    if (StartsWith(item, kBloom))
        return ReadCheck(item, controls.chkBloom);
    return true;
}

// With None selected the item goes back as it was read, so a value such as 3 survives a save.
std::string TextureItem(const std::string& item, TextureQuality texture)
{
    switch (texture)
    {
    case TextureQuality::High:
        return kTexture + "=0";
    case TextureQuality::Medium:
        return kTexture + "=2";
    case TextureQuality::Low:
        return kTexture + "=4";
    case TextureQuality::None:
        break;
    }
    return item;
}

std::string SavedItem(const std::string& item, const SettingsControls& controls)
{
    if (StartsWith(item, kLighting))
        return kLighting + "=" + std::to_string(controls.chkLighting);
    if (StartsWith(item, kTexture))
        return TextureItem(item, controls.texture);
    if (StartsWith(item, kLog))
        return kLog + "=" + std::to_string(controls.chkLog);
    if (StartsWith(item, kBloom))
        return kBloom + "=" + std::to_string(controls.chkBloom);
    return item;
}
} // namespace

frmSettings::frmSettings(SettingsPorts ports) : ports(std::move(ports)) {}

FormResult frmSettings::Form_Load()
{
    std::optional<std::string> text = ports.files.Read(kSetupName);
    // Items are applied to a copy, so a refused value half way through leaves the form's own
    // controls unchanged.
    SettingsControls loaded = controls;
    bool ok = text.has_value();
    if (ok)
    {
        std::string_view items = *text;
        TakeByteOrderMark(items);
        for (const std::string& item : ReadSetupItems(items))
        {
            if (!LoadItem(item, loaded))
            {
                ok = false;
                break;
            }
        }
    }
    if (!ok)
    {
        ports.showMessage("setup.ini file was not found. Make sure setup.exe and setup.ini are "
                          "present in the game directory.",
                          "Missing file!");
        return FormResult::EndFailed;
    }
    controls = loaded;
    return FormResult::KeepOpen;
}

// "setup.tmp" is written in full first and stays; "setup.ini" is then replaced in one step, so
// a failure anywhere leaves the old file whole.
FormResult frmSettings::cmdAccept_Click()
{
    // The file is read afresh, so other items changed on disk since the form was loaded are kept.
    std::optional<std::string> text = ports.files.Read(kSetupName);
    if (!text)
        return Fail("Could not read " + kSetupName + ". The settings were not saved.");
    std::string_view items = *text;
    // Only the view is moved past the mark; text still holds it, so its first three bytes are the
    // mark to write back.
    std::string saved = TakeByteOrderMark(items) ? text->substr(0, 3) : std::string();
    // Each item gets a line of its own: "a,b" comes back as two lines, which ReadSetupItems splits
    // into the same two items.
    for (const std::string& item : ReadSetupItems(items))
        saved += SavedItem(item, controls) + "\r\n";
    if (!ports.files.Write(kTempName, saved))
        return Fail("Could not write " + kTempName + ". The settings were not saved.");
    if (!ports.files.Replace(kSetupName, saved))
        return Fail("Could not replace " + kSetupName + ". The settings were not saved.");
    ports.showMessage("Settings saved successfully.", "Settings Saved");
    return FormResult::End;
}

FormResult frmSettings::cmdCancel_Click()
{
    return FormResult::End;
}

FormResult frmSettings::cmdView_Click()
{
    if (!ports.startProgram({kViewer, kLogName}))
        return Fail("Could not start " + kViewer + " to view " + kLogName + ".");
    return FormResult::KeepOpen;
}

FormResult frmSettings::Fail(const std::string& text)
{
    ports.showMessage(text, kErrorTitle);
    return FormResult::EndFailed;
}
