/*
 * Keeps one byte per ordered pair in a flat 65 by 65 array, with ids shifted up by one so that -1
 * lands on row 0. Set writes both orders, so Get needs only one lookup.
 */
#include "platform/physics/CollisionTable.h"

#include "platform/physics/PhysicsTypes.h"

namespace plat::physics
{

CollisionTable::CollisionTable()
{
    responses.fill(kResponseImpulse);
}

void CollisionTable::Set(int32_t id1, int32_t id2, int32_t response)
{
    if (!InRange(id1) || !InRange(id2) || response < kResponseIgnore ||
        response > kResponseImpulseCallback)
        return;
    const int32_t a = id1 - kMinId;
    const int32_t b = id2 - kMinId;
    // Compares ignored states, not values: going from 1 to 3 leaves the version as it is.
    if ((responses[a * kIdCount + b] == kResponseIgnore) != (response == kResponseIgnore))
        ++filterVersion;
    responses[a * kIdCount + b] = static_cast<uint8_t>(response);
    responses[b * kIdCount + a] = static_cast<uint8_t>(response);
}

int32_t CollisionTable::Get(int32_t id1, int32_t id2) const
{
    if (!InRange(id1) || !InRange(id2))
        return kResponseImpulse;
    return responses[(id1 - kMinId) * kIdCount + (id2 - kMinId)];
}

} // namespace plat::physics
