#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Vector.h"

#include <array>
#include <cstdint>

struct CPLine;
class CPSpline;

// What one computer driver knows: the car's mass, position, heading on the ground plane and
// speed at the last input update, the car participant it drives, the level's three paths with
// one line of each, the race direction and the two range values of the car's description.
class AI_Vehicle : public IPObject
{
  public:
    static constexpr int32_t kCentreSlot = 0;
    static constexpr int32_t kRightSlot = 1;
    static constexpr int32_t kLeftSlot = 2;

    AI_Vehicle();
    ~AI_Vehicle() override;

    int32_t GetByteSize() const override { return 160; }
    std::string GetTypeName() const override { return "AI_Vehicle"; }

    // One frame's inputs. The car needs physics data for its mass (else the mass is 0).
    void SetInput(CPRef car, const plat::Vector3& forward, float signedSpeed, CPRef newTarget,
                  int32_t newRangeMin, int32_t newRangeMax);
    // Slot 0, 1 or 2 takes the line (any other slot none); the three paths are taken afresh
    // from the current level either way.
    void SetTarget(int32_t slot, CPLine* line);
    void ReleaseTarget() { target = CPRef(); }

    float speed = 0.0f;
    plat::Vector3 position;
    plat::Vector3 heading; // the forward direction flattened onto the ground, unit or zero
    CPRef target;          // the car participant
    float mass = 0.0f;
    std::array<CPLine*, 3> pathLines{};
    CPSpline* centerPath = nullptr;
    CPSpline* leftPath = nullptr;
    CPSpline* rightPath = nullptr;
    float creationTime = 0.0f;
    uint8_t reversed = 0; // latches once the level runs reversed
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
};
