#include "app/PLauncherPages.h"

#include "core/PSettings.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
TEST(LauncherPagesTest, HostSettingMayCarryAPortAndAScheme)
{
    struct Case
    {
        const char* host;
        const char* address;
    };
    const Case cases[] = {
        {"www.brelock-game.com", "http://www.brelock-game.com/stats/brelock.html"},
        {"127.0.0.1:8765", "http://127.0.0.1:8765/stats/brelock.html"},
        {"https://example.org", "https://example.org/stats/brelock.html"},
        {"http://example.org:81/", "http://example.org:81/stats/brelock.html"},
        {"  example.org  ", "http://example.org/stats/brelock.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposePageAddress(c.host, kStatisticsPagePath), c.address) << c.host;
}

TEST(LauncherPagesTest, EachPageTakesItsOwnHost)
{
    std::strcpy(cfg::publisherHost, "pub.example");
    std::strcpy(cfg::statisticsHost, "stats.example:99");
    EXPECT_EQ(PublisherPageAddress(), "http://pub.example/splash/brelock/pads.php");
    EXPECT_EQ(StatisticsPageAddress(), "http://stats.example:99/stats/brelock.html");
    cfg::ResetToDefaults();
}
} // namespace
