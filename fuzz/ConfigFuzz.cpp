// "config.cfg" reading: the input is loaded as the file, then fed line by line to the line
// parser, which must leave every variable as the file did. A second pass names a known key at
// the start of each line (picked by its first byte), so that every variable and sign
// is reached with arbitrary values.
#include "core/PConfig.h"
#include "core/PDator.h"
#include "core/PSettings.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kKeys[] = {
    "screenWidth", "screenHeight", "screenBPP",     "fullScreen",     "weight_div", "static",
    "rolling",     "texlod",       "quadlevels",    "bboxes",         "channels",   "frequency",
    "bitrate",     "soundVolume",  "musicVolume",   "mouse",          "plane",      "cam_speed",
    "distance",    "startmenu",    "friction",      "restitution",    "shadows",    "bloom",
    "lensflare",   "dust",         "wheel",         "psystems",       "weather",    "blur",
    "contrast",    "aniso",        "publisherHost", "statisticsHost",
};

// Longest line the file reader keeps; the rest of a longer line is dropped.
constexpr size_t kMaxLine = 1023;

// The host texts are fixed buffers: whatever was appended, they stay terminated.
void CheckHosts()
{
    FuzzCheck(strnlen(cfg::publisherHost, sizeof cfg::publisherHost) < sizeof cfg::publisherHost);
    FuzzCheck(strnlen(cfg::statisticsHost, sizeof cfg::statisticsHost) <
              sizeof cfg::statisticsHost);
}

std::vector<std::string> Values(const CPConfig& config)
{
    CheckHosts();
    std::vector<std::string> values;
    for (const char* key : kKeys)
    {
        const CPDator* dator = config.Find(key);
        FuzzCheck(dator != nullptr);
        values.push_back(dator->ToString());
    }
    return values;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, std::min(end - start, kMaxLine)));
        start = end + 1;
    }
    return lines;
}

std::string WithKey(const std::string& line)
{
    const auto pick = static_cast<uint8_t>(line[0]);
    static const char* const kSigns[] = {"", "+", "-", ""};
    std::string named = kSigns[pick >> 6];
    named += kKeys[pick % std::size(kKeys)];
    // One sign in four leaves the "=" out: a bare key is a switch.
    if ((pick >> 6) != 3)
        named += "=";
    return named + line.substr(1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CPConfig* config = new CPConfig;
    static const FuzzTempFile file("config");
    if (!file.Write(data, size))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    cfg::ResetToDefaults();
    config->Load(file.path);
    const std::vector<std::string> loaded = Values(*config);

    cfg::ResetToDefaults();
    const std::vector<std::string> lines = SplitLines(text);
    for (const std::string& line : lines)
        config->ParseLine(line);
    FuzzCheck(Values(*config) == loaded);

    for (const std::string& line : lines)
        if (!line.empty())
            config->ParseLine(WithKey(line));
    CheckHosts();
    return 0;
}
