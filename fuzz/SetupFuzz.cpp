// "setup.ini" as the settings form reads and rewrites it. The first byte sets the form's
// controls, the rest is the file. Text without double quotes must survive a save: the saved
// file reads back as the saved items and loads into the same controls.
#include "fuzz/FuzzCheck.h"
#include "settings/SetupFiles.h"
#include "settings/SetupItems.h"
#include "settings/frmSettings.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
class MemoryFiles : public ISetupFiles
{
  public:
    std::optional<std::string> Read(const std::string& name) override
    {
        const auto found = files.find(name);
        if (found == files.end())
            return std::nullopt;
        return found->second;
    }
    bool Write(const std::string& name, const std::string& bytes) override
    {
        files[name] = bytes;
        return true;
    }
    bool Replace(const std::string& name, const std::string& bytes) override
    {
        return Write(name, bytes);
    }

    std::map<std::string, std::string> files;
};

void CheckItems(const std::string& text, const std::vector<std::string>& items)
{
    FuzzCheck(items.size() <= text.size() + 1);
    size_t total = 0;
    for (const std::string& item : items)
        total += item.size();
    FuzzCheck(total <= text.size());
    if (text.find('"') != std::string::npos)
        return;
    for (const std::string& item : items)
        FuzzCheck(item.find_first_of(",\r\n") == std::string::npos);
}

SettingsControls ControlsFrom(uint8_t pick)
{
    SettingsControls controls;
    controls.chkLighting = pick % 3;
    controls.chkBloom = pick / 3 % 3;
    controls.chkLog = pick / 9 % 3;
    controls.texture = static_cast<TextureQuality>(pick / 27 % 4);
    return controls;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckItems(text, ReadSetupItems(text));

    MemoryFiles files;
    files.files["setup.ini"] = text;
    int messages = 0;
    SettingsPorts ports{files, [&](const std::string&, const std::string&) { ++messages; },
                        [](const std::vector<std::string>&) { return true; }};
    frmSettings form(ports);
    if (form.Form_Load() != FormResult::KeepOpen)
    {
        FuzzCheck(messages == 1);
        return 0;
    }
    const SettingsControls loaded = form.Controls();
    FuzzCheck(loaded.chkLighting >= 0 && loaded.chkLighting <= 2);
    FuzzCheck(loaded.chkBloom >= 0 && loaded.chkBloom <= 2);
    FuzzCheck(loaded.chkLog >= 0 && loaded.chkLog <= 2);

    const SettingsControls chosen = ControlsFrom(data[0]);
    form.Controls() = chosen;
    FuzzCheck(form.cmdAccept_Click() == FormResult::End);
    const std::string saved = files.files["setup.ini"];
    FuzzCheck(files.files["setup.tmp"] == saved);
    CheckItems(saved, ReadSetupItems(saved));
    if (text.find('"') != std::string::npos)
        return 0;
    // A first item whose trimmed text starts with the mark's bytes is written at the file's
    // head, where it reads back as a mark: only a file that was garbage there already.
    std::string_view head = text;
    if (!TakeByteOrderMark(head) && saved.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return 0;

    // A byte-order mark stays at the head of the file, outside the items.
    std::string_view body = saved;
    std::string again = TakeByteOrderMark(body) ? saved.substr(0, 3) : std::string();
    for (const std::string& item : ReadSetupItems(body))
        again += item + "\r\n";
    FuzzCheck(again == saved);
    // With no texture option selected the file keeps its texture items, so they load again.
    SettingsControls expected = chosen;
    if (chosen.texture == TextureQuality::None)
        expected.texture = loaded.texture;
    FuzzCheck(form.Form_Load() == FormResult::KeepOpen);
    FuzzCheck(form.Controls() == expected);
    return 0;
}
