/*
 * Checks that the OLE and COM start-up counts pair up and stop at zero, and that each start or
 * stop call reaches the tracer, even a stop with nothing to undo.
 */
#include "platform/com/Ole.h"

#include <gtest/gtest.h>

namespace
{
TEST(OleTest, CountsPairAndNeverGoBelowZero)
{
    std::vector<std::string> trace;
    plat::SetComTracer([&](const std::string& line) { trace.push_back(line); });
    plat::OleUninitialize();
    EXPECT_EQ(plat::OleInitCount(), 0);
    EXPECT_EQ(plat::OleInitialize(), plat::kOk);
    EXPECT_EQ(plat::OleInitCount(), 1);
    plat::OleUninitialize();
    EXPECT_EQ(plat::OleInitCount(), 0);

    plat::ComUninitialize();
    EXPECT_EQ(plat::ComInitCount(), 0);
    EXPECT_EQ(plat::ComInitialize(), plat::kOk);
    EXPECT_EQ(plat::ComInitCount(), 1);
    plat::ComUninitialize();
    EXPECT_EQ(plat::ComInitCount(), 0);
    // The tracer captures the local trace by reference, so it is taken off before that vector goes
    // out of scope.
    plat::SetComTracer(nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"ole uninit", "ole init", "ole uninit", "com uninit",
                                               "com init", "com uninit"}));
    EXPECT_LT(plat::OleSetContainedObject(nullptr, true), 0);
}
} // namespace
