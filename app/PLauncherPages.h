#pragma once

#include <string>

constexpr const char* kPublisherPagePath = "/splash/brelock/pads.php";
constexpr const char* kStatisticsPagePath = "/stats/brelock.html";

// A web address from a host setting and a path. The host may carry a port
// ("127.0.0.1:8765") and a scheme ("https://..."); without a scheme it is http. Empty when the
// result is not an http or https address (plat::IsWebAddress): no other scheme may reach the
// web view or the desktop.
std::string ComposePageAddress(const std::string& host, const std::string& path);

// The two pages from the settings "publisherHost" and "statisticsHost"; empty, with a line on
// standard error, when the setting gives no web address.
std::string PublisherPageAddress();
std::string StatisticsPageAddress();
