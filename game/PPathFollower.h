#pragma once

#include <cstdint>

class AI_Vehicle;
struct CPLine;

// Throttle and steering as a car participant takes them: throttle -1 (full reverse, a brake
// while rolling forwards) to 1; steering positive to the car's right.
struct CPDriverControls
{
    float throttle = 0.0f;
    float steering = 0.0f;
};

// A plain computer driver: it keeps its place on the centre path's ring of lines, steers
// toward a line a little ahead (further ahead the faster it goes) and takes throttle by how
// much the track turns over the next lines. A car of a reversed race drives the ring backwards.
class CPPathFollower
{
  public:
    // Lines looked ahead at rest, and one more for every this many units a second.
    static constexpr int32_t kLookAhead = 2;
    static constexpr float kLookAheadSpeed = 15.0f;
    // The turn of the track is summed over this many lines ahead.
    static constexpr int32_t kCurveLines = 6;
    static constexpr float kCruiseSpeed = 24.0f;
    // Each radian the track turns ahead lowers the speed aimed at by this much a second.
    static constexpr float kCurveSlowing = 10.0f;
    static constexpr float kMinSpeed = 6.0f;

    // Moves the driver's centre-line cursor (path-line slot 0) to the line under the car and
    // answers the controls; no controls without a centre path, a line or a heading.
    CPDriverControls Decide(AI_Vehicle& driver) const;

    // Lines looked ahead at the speed on a ring of that many lines: never more than the ring.
    static int32_t LookAhead(float speed, int32_t lineCount);

  private:
    static CPLine* Ahead(CPLine* line, int32_t count, bool backwards);
    static float TurnAhead(CPLine* line, bool backwards);
};
