/*
 * Runs speeds from zero to infinity and not-a-number through the choice of how many path lines to
 * look ahead, first by itself and then inside a whole driving decision on a loaded oval. The count
 * must stay usable as a number of steps round the ring whatever the speed.
 */
#include "game/PPathFollower.h"

#include "game/PAIVehicle.h"
#include "game/PSpline.h"
#include "tests/game/PathFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

TEST(PathFollower, LookAheadGrowsWithSpeedButNeverGoesRoundTheRing)
{
    // The rows at 29.9 and 30 pin a step, 3 lines against 4. The ring's size caps the result:
    // speed 30 gets only 3 on 3 lines, and one line gives 1, below the usual least of 2.
    const struct
    {
        float speed;
        int32_t lines;
        int32_t ahead;
    } cases[] = {
        {0.0f, 100, 2},       {29.9f, 100, 3},      {30.0f, 100, 4},
        {3e6f, 100, 100},     {kInfinity, 100, 100}, {1e20f, 40, 40},
        {kNotANumber, 100, 2}, {30.0f, 3, 3},        {0.0f, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPPathFollower::LookAhead(c.speed, c.lines), c.ahead)
            << c.speed << " on " << c.lines << " lines";
}

TEST(PathFollower, AFlungCarStillGetsControlsFromTheRing)
{
    PathFiles files;
    auto reader = files.Open({PathFiles::Oval()});
    CPSpline path;
    ASSERT_TRUE(path.Load(*reader));
    for (const float speed : {1e4f, 3e6f, kInfinity, kNotANumber})
    {
        AI_Vehicle driver;
        driver.centerPath = &path;
        driver.pathLines[AI_Vehicle::kCentreSlot] = path.GetFirstLine();
        driver.position = path.GetFirstLine()->centre;
        driver.heading = {1.0f, 0.0f, 0.0f};
        driver.speed = speed;
        const CPDriverControls controls = CPPathFollower().Decide(driver);
        // A fast car looks once round the ring, back at its own line straight ahead; a speed
        // that is no number looks the least way ahead, along the same straight.
        EXPECT_FLOAT_EQ(controls.steering, 0.0f) << speed;
        EXPECT_LE(std::fabs(controls.throttle), 1.0f) << speed;
    }
}
} // namespace
