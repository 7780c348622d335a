#pragma once

#include <array>
#include <cstdint>

namespace plat::physics
{

// Response of each pair of collision ids (-1 for the ground, 0..63 for bodies). Every pair
// starts as kResponseImpulse. The table is symmetric.
class CollisionTable
{
  public:
    static constexpr int32_t kMinId = -1;
    static constexpr int32_t kMaxId = 63;

    CollisionTable();

    // Ids or responses out of range are ignored.
    void Set(int32_t id1, int32_t id2, int32_t response);
    // Ids out of range answer kResponseImpulse.
    int32_t Get(int32_t id1, int32_t id2) const;
    // Changes whenever a pair starts or stops being ignored.
    uint32_t FilterVersion() const { return filterVersion; }

  private:
    static constexpr int32_t kIdCount = kMaxId - kMinId + 1;
    static bool InRange(int32_t id) { return id >= kMinId && id <= kMaxId; }

    std::array<uint8_t, kIdCount * kIdCount> responses;
    uint32_t filterVersion = 0;
};

} // namespace plat::physics
