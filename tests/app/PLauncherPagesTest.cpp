/*
 * Checks how a host setting becomes the full address of a web page. ComposePageAddress is tried
 * directly on a table of hosts, then the two page functions are called with hosts placed in the
 * global settings.
 */
#include "app/PLauncherPages.h"

#include "core/PSettings.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Only http and https addresses come out; anything else is refused with an empty address.
TEST(LauncherPagesTest, HostSettingMayCarryAPortAndAWebSchemeOnly)
{
    struct Case
    {
        // A std::string, because the last host contains a zero byte that would cut a C string
        // short; its length of 18 is 11 + 1 + 6.
        std::string host;
        const char* address;
    };
    const Case cases[] = {
        {"www.brelock-game.com", "http://www.brelock-game.com/stats/brelock.html"},
        {"127.0.0.1:8765", "http://127.0.0.1:8765/stats/brelock.html"},
        {"https://example.org", "https://example.org/stats/brelock.html"},
        {"HTTP://example.org:81/", "HTTP://example.org:81/stats/brelock.html"},
        {"  example.org  ", "http://example.org/stats/brelock.html"},
        {"file:///etc/passwd#", ""},
        {"ssh://example.org", ""},
        {"javascript://alert(1)", ""},
        {"-x://y", ""},
        {"example.org/\x1b[2J", ""},
        {"example.org/\ttab", ""},
        {"example.org/\xC2\x9B[2J", ""},
        {"example.org/\x9B[2J", ""},
        {std::string("example.org\0.local", 18), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposePageAddress(c.host, kStatisticsPagePath), c.address)
            << testing::PrintToString(c.host);
}

TEST(LauncherPagesTest, EachPageTakesItsOwnHostAndARefusedOneIsReported)
{
    std::strcpy(cfg::publisherHost, "pub.example");
    std::strcpy(cfg::statisticsHost, "stats.example:99");
    EXPECT_EQ(PublisherPageAddress(), "http://pub.example/splash/brelock/pads.php");
    EXPECT_EQ(StatisticsPageAddress(), "http://stats.example:99/stats/brelock.html");

    // The empty address comes with a message on stderr that names the setting to correct.
    std::strcpy(cfg::statisticsHost, "file:///etc/passwd#");
    testing::internal::CaptureStderr();
    EXPECT_EQ(StatisticsPageAddress(), "");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("statisticsHost"), std::string::npos) << errors;
    cfg::ResetToDefaults();
}
} // namespace
