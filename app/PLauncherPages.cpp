/*
 * Builds the addresses of the launcher's two web pages from host settings and fixed paths. Each
 * public page function passes its setting to SettingPageAddress, which bounds the read, has
 * ComposePageAddress join and check the address, and reports an empty result.
 */
#include "app/PLauncherPages.h"

#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "platform/shell/Shell.h"

#include <cstring>
#include <iostream>

namespace
{
// The host settings are fixed buffers; read no further than they reach.
std::string HostSetting(const char* buffer, size_t capacity)
{
    return std::string(buffer, ::strnlen(buffer, capacity));
}

// The setting's text is not repeated: it may hold anything, control characters included.
std::string SettingPageAddress(const char* setting, const char* buffer, size_t capacity,
                               const char* path)
{
    std::string address = ComposePageAddress(HostSetting(buffer, capacity), path);
    if (address.empty())
        std::cerr << "Brelock: the setting " << setting
                  << " gives no http or https address, so its page is skipped\n";
    return address;
}
} // namespace

std::string ComposePageAddress(const std::string& host, const std::string& path)
{
    std::string base = host;
    Trim(base);
    // The paths begin with a slash, so "host/" and "host" must give the same address.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // Looks for "://" and not just a colon, because "host:8765" has a port but no scheme.
    if (base.find("://") == std::string::npos)
        base = "http://" + base;
    std::string address = base + path;
    return plat::IsWebAddress(address) ? address : std::string();
}

std::string PublisherPageAddress()
{
    // sizeof gives the capacity only while the setting is an array; for a pointer it would give
    // the pointer's size.
    return SettingPageAddress("publisherHost", cfg::publisherHost, sizeof cfg::publisherHost,
                              kPublisherPagePath);
}

std::string StatisticsPageAddress()
{
    return SettingPageAddress("statisticsHost", cfg::statisticsHost, sizeof cfg::statisticsHost,
                              kStatisticsPagePath);
}
