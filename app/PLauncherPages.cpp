#include "app/PLauncherPages.h"

#include "core/PSettings.h"
#include "core/PStringUtil.h"

#include <cstring>

namespace
{
// The host settings are fixed buffers; read no further than they reach.
std::string HostSetting(const char* buffer, size_t capacity)
{
    return std::string(buffer, ::strnlen(buffer, capacity));
}
} // namespace

std::string ComposePageAddress(const std::string& host, const std::string& path)
{
    std::string base = host;
    Trim(base);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base.find("://") == std::string::npos)
        base = "http://" + base;
    return base + path;
}

std::string PublisherPageAddress()
{
    return ComposePageAddress(HostSetting(cfg::publisherHost, sizeof cfg::publisherHost),
                              kPublisherPagePath);
}

std::string StatisticsPageAddress()
{
    return ComposePageAddress(HostSetting(cfg::statisticsHost, sizeof cfg::statisticsHost),
                              kStatisticsPagePath);
}
