#include "game/PPathFollower.h"

#include "core/PDator.h"
#include "game/PAIVehicle.h"
#include "game/PLine.h"
#include "game/PSpline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kHalfTurn = std::numbers::pi_v<float>;
// The search square around the car when it looks for its line.
constexpr float kSearchHalfSide = 20.0f;
// Steering per radian between the heading and the line ahead.
constexpr float kSteeringGain = 1.5f;

// Angle from a to b in (-pi, pi], positive anticlockwise.
float AngleToward(float ax, float ay, float bx, float by)
{
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// Difference of two headings brought into (-pi, pi].
float HeadingChange(float from, float to)
{
    float d = std::fmod(to - from, 2.0f * kHalfTurn);
    if (d > kHalfTurn)
        d -= 2.0f * kHalfTurn;
    else if (d <= -kHalfTurn)
        d += 2.0f * kHalfTurn;
    return d;
}
} // namespace

int32_t CPPathFollower::LookAhead(float speed, int32_t lineCount)
{
    // Held to one round of the ring, however fast a flung car goes; the speed is clamped
    // before it becomes a count, so no speed (infinite or not a number) overflows it.
    const float extra = std::min(speed / kLookAheadSpeed, static_cast<float>(lineCount));
    return std::min(kLookAhead + TruncateToInt(extra), lineCount);
}

CPLine* CPPathFollower::Ahead(CPLine* line, int32_t count, bool backwards)
{
    for (int32_t i = 0; i < count; ++i)
        line = backwards ? line->previous : line->next;
    return line;
}

float CPPathFollower::TurnAhead(CPLine* line, bool backwards)
{
    float turn = 0.0f;
    for (int32_t i = 0; i < kCurveLines; ++i)
    {
        CPLine* next = Ahead(line, 1, backwards);
        turn += std::fabs(HeadingChange(line->heading, next->heading));
        line = next;
    }
    return turn;
}

CPDriverControls CPPathFollower::Decide(AI_Vehicle& driver) const
{
    CPLine*& cursor = driver.pathLines[AI_Vehicle::kCentreSlot];
    if (!driver.centerPath || !cursor || (driver.heading.x == 0.0f && driver.heading.y == 0.0f))
        return {};

    float side = kSearchHalfSide;
    driver.centerPath->FindNearestLine(driver.position, side, 0, cursor);

    const bool backwards = driver.reversed != 0;
    const auto lineCount = static_cast<int32_t>(driver.centerPath->GetLines().size());
    const CPLine* target = Ahead(cursor, LookAhead(driver.speed, lineCount), backwards);
    const float toX = target->centre.x - driver.position.x;
    const float toY = target->centre.y - driver.position.y;
    const float angle = AngleToward(driver.heading.x, driver.heading.y, toX, toY);

    CPDriverControls controls;
    // Anticlockwise is to the car's left.
    controls.steering = std::clamp(-angle * kSteeringGain, -1.0f, 1.0f);

    const float wanted =
        std::max(kMinSpeed, kCruiseSpeed - kCurveSlowing * TurnAhead(cursor, backwards));
    if (std::fabs(angle) > kHalfTurn / 2)
        controls.throttle = 0.5f; // facing away: turn round slowly
    else if (driver.speed < wanted)
        controls.throttle = 1.0f;
    else if (driver.speed > wanted * 1.2f)
        controls.throttle = -0.5f;
    return controls;
}
