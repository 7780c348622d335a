/*
 * Records what a computer driver knows: SetInput overwrites the car's state, and SetTarget stores
 * one line and borrows raw path pointers that the level keeps owning.
 */
#include "game/PAIVehicle.h"

#include "core/PExactCast.h"
#include "core/PGameObject.h"
#include "core/PTime.h"
#include "game/PLevel.h"
#include "game/PPhysicData.h"

#include <cmath>

AI_Vehicle::AI_Vehicle() : creationTime(static_cast<float>(TotalTime)) {}

AI_Vehicle::~AI_Vehicle()
{
    ReleaseTarget();
}

void AI_Vehicle::SetInput(CPRef car, const plat::Vector3& forward, float signedSpeed,
                          CPRef newTarget, int32_t newRangeMin, int32_t newRangeMax)
{
    rangeMin = newRangeMin;
    rangeMax = newRangeMax;
    if (auto* object = dynamic_cast<CPGameObject*>(car.Get()))
    {
        // A car that is no game object skips this block, so mass and position keep their last
        // values.
        auto* data = ExactFirstCast<CPPhysicData>(object->GetPhysicData().Get());
        mass = data ? data->mass : 0.0f;
        position = object->GetPosition();
    }
    // Dropping z before normalising removes the slope: (3, 4, 12) gives (0.6, 0.8, 0).
    heading = plat::Vec3Normalize({forward.x, forward.y, 0.0f});
    speed = std::fabs(signedSpeed);
    target = newTarget;
    if (const CPLevel* level = GetCurrentLevel(); level && level->reversed)
        reversed = 1;
}

void AI_Vehicle::SetTarget(int32_t slot, CPLine* line)
{
    if (slot >= kCentreSlot && slot <= kLeftSlot)
        pathLines[static_cast<size_t>(slot)] = line;
    // With no level the paths become null instead of keeping stale pointers.
    const CPLevel* level = GetCurrentLevel();
    centerPath = level ? level->centerPath.get() : nullptr;
    leftPath = level ? level->leftPath.get() : nullptr;
    rightPath = level ? level->rightPath.get() : nullptr;
}
