/*
 * Checks the start and stop flags of a process and the updater that wraps a callable. Start
 * succeeds only while the process is not running, and it clears an earlier stop request.
 */
#include "core/PObjUpdater.h"
#include "tests/core/ProcessProbe.h"

#include <gtest/gtest.h>

TEST(IPProcess, StartsIdleAndFlipsFlags)
{
    ProcessProbe process(IPProcess::kDefaultPriority);
    EXPECT_EQ(process.GetPriority(), 5000);
    EXPECT_FALSE(process.IsRunning());
    EXPECT_FALSE(process.IsStopRequested());
    EXPECT_FALSE(process.Clone().IsValid());

    EXPECT_TRUE(process.Start());
    EXPECT_TRUE(process.IsRunning());
    EXPECT_FALSE(process.Start()) << "a running process cannot start again";

    process.Stop();
    EXPECT_FALSE(process.IsRunning());
    EXPECT_TRUE(process.IsStopRequested());

    EXPECT_TRUE(process.Start()) << "a stopped process starts again";
    EXPECT_FALSE(process.IsStopRequested());
}

TEST(CPObjUpdater, CallsItsBindingOncePerUpdateAndAnswersItsResult)
{
    int calls = 0;
    // The callable's result is passed on: the count goes up before the multiplication, giving 10
    // and then 20.
    CPObjUpdater updater([&calls] { return ++calls * 10; });
    EXPECT_EQ(updater.GetByteSize(), 32);
    EXPECT_EQ(updater.GetTypeName(), "CPObjUpdater");
    EXPECT_EQ(updater.GetStatus(), 0);
    EXPECT_EQ(updater.Update(), 10);
    EXPECT_EQ(updater.Update(), 20);
    EXPECT_EQ(calls, 2);

    int raceFrames = 0;
    // This callable returns nothing, so Update answers 0.
    std::unique_ptr<CPObjUpdater> race(CPObjUpdater::Bind([&raceFrames] { ++raceFrames; }));
    EXPECT_EQ(race->Update(), 0);
    EXPECT_EQ(raceFrames, 1);
}
