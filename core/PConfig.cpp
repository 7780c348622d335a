#include "core/PConfig.h"

#include "core/PDator.h"
#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <variant>

CPConfig* Config = nullptr;

namespace
{
struct SettingRow
{
    const char* key;
    std::variant<int32_t*, float*, char*> variable;
};

// Registration order of the game's keys, then the launcher's own.
const std::array<SettingRow, 34> settingRows = {{
    {"screenWidth", &cfg::screenWidth},
    {"screenHeight", &cfg::screenHeight},
    {"screenBPP", &cfg::screenBPP},
    {"fullScreen", &cfg::fullScreen},
    {"weight_div", &cfg::weightDiv},
    {"static", &cfg::staticLevel},
    {"rolling", &cfg::rolling},
    {"texlod", &cfg::texlod},
    {"quadlevels", &cfg::quadlevels},
    {"bboxes", &cfg::bboxes},
    {"channels", &cfg::channels},
    {"frequency", &cfg::frequency},
    {"bitrate", &cfg::bitrate},
    {"soundVolume", &cfg::soundVolume},
    {"musicVolume", &cfg::musicVolume},
    {"mouse", &cfg::mouse},
    {"plane", &cfg::plane},
    {"cam_speed", &cfg::camSpeed},
    {"distance", &cfg::distance},
    {"startmenu", &cfg::startmenu},
    {"friction", &cfg::friction},
    {"restitution", &cfg::restitution},
    {"shadows", &cfg::shadows},
    {"bloom", &cfg::bloom},
    {"lensflare", &cfg::lensflare},
    {"dust", &cfg::dust},
    {"wheel", &cfg::wheel},
    {"psystems", &cfg::psystems},
    {"weather", &cfg::weather},
    {"blur", &cfg::blur},
    {"contrast", &cfg::contrast},
    {"aniso", &cfg::aniso},
    {"publisherHost", cfg::publisherHost},
    {"statisticsHost", cfg::statisticsHost},
}};

// The module-owned holders that, with the key map, keep each settings variable.
std::array<CPRef, settingRows.size()>& Holders()
{
    static auto* holders = new std::array<CPRef, settingRows.size()>;
    return *holders;
}

CPDator* MakeDator(const SettingRow& row)
{
    if (auto* i = std::get_if<int32_t*>(&row.variable))
        return new CPIntDator(*i);
    if (auto* f = std::get_if<float*>(&row.variable))
        return new CPFloatDator(*f);
    return new CPTextDator(std::get<char*>(row.variable), sizeof cfg::publisherHost);
}

constexpr size_t maxLineLength = 1023;

// The line starting at `start`, cut to maxLineLength characters: the rest of a longer line is
// dropped so that it can neither end the reading nor make it loop. `start` moves past the
// line feed.
std::string_view NextLine(std::string_view text, size_t& start)
{
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, std::min(end - start, maxLineLength));
    start = end + 1;
    return line;
}
} // namespace

CPConfig::CPConfig()
{
    Config = this;
    keys.reserve(100);
    RegisterAll();
}

CPConfig::~CPConfig()
{
    ReleaseSettings();
    keys.clear();
    if (Config == this)
        Config = nullptr;
}

void CPConfig::Register(const std::string& key, CPRef dator)
{
    keys[key] = dator;
}

void CPConfig::RegisterAll()
{
    for (size_t i = 0; i < settingRows.size(); ++i)
    {
        // Settings variables live for the whole program, as the holders do.
        CPDator* dator = MakeDator(settingRows[i]);
        Holders()[i] = dator;
        Register(settingRows[i].key, CPRef(dator));
    }
}

void CPConfig::Load(const std::string& fileName)
{
    // Names match without regard to case, as every game file's name does. Only a regular file
    // is read: a pipe would hold the start-up forever, a device may never end.
    const std::optional<std::string> text = plat::ReadRegularFile(plat::ResolvePath(fileName));
    if (!text)
        return;
    for (size_t start = 0; start < text->size();)
        ParseLine(std::string(NextLine(*text, start)));
}

void CPConfig::ParseLine(const std::string& line)
{
    if (line.empty())
        return;
    int sign = 0;
    std::string rest = line;
    if (rest[0] == '+' || rest[0] == '-')
    {
        sign = rest[0] == '+' ? 1 : -1;
        rest.erase(0, 1);
    }
    std::string key;
    std::string value;
    size_t equals = rest.find('=');
    if (!rest.empty() && equals != std::string::npos)
    {
        key = rest.substr(0, equals);
        value = rest.substr(equals + 1);
    }
    else
    {
        key = rest;
        value = std::to_string((sign + 1) / 2);
    }
    Trim(key);
    Trim(value);
    SetValue(key, value, sign);
}

void CPConfig::SetValue(const std::string& key, const std::string& value, int sign)
{
    CPDator* dator = Find(key);
    if (!dator)
        return;
    if (!dator->IsMultiValued())
    {
        dator->Assign(value);
        return;
    }
    size_t start = 0;
    for (;;)
    {
        size_t end = value.find(';', start);
        std::string item = value.substr(start, end == std::string::npos ? end : end - start);
        if (sign > 0)
            dator->Add(item);
        else if (sign < 0)
            dator->Subtract(item);
        else
            dator->Assign(item);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

CPDator* CPConfig::Find(const std::string& key) const
{
    auto found = keys.find(key);
    return found == keys.end() ? nullptr : found->second.As<CPDator>();
}

void ReleaseSettings()
{
    for (CPRef& holder : Holders())
        holder = nullptr;
}
