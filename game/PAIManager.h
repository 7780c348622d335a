#pragma once

#include "core/PProcess.h"
#include "game/PAIVehicle.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CPLine;

// The computer drivers of a level: one record per computer car, the race opponents (car
// indices 0 to 4) in the first array and the traffic cars (from index 5 on) in the second.
// The level's race update hands each car's inputs to its record before stepping the car; as a
// process (priority 100, ahead of the physics) the manager turns every record's inputs into
// its car's throttle and steering.
class CPAIManager : public IPProcess
{
  public:
    static constexpr int32_t kOpponentCount = 5;
    static constexpr int32_t kPriority = 100;

    CPAIManager() { SetPriority(kPriority); }
    ~CPAIManager() override;

    int32_t GetByteSize() const override { return 64; }
    std::string GetTypeName() const override { return "CPAIManager"; }
    int32_t Update() override;
    int32_t GetStatus() const override { return 0; }

    // Releases every record's target and lets go of every record.
    void ResetAll();
    // The loader's records: the five opponents, then one per traffic car.
    void AddDrivers(int32_t trafficCount);
    // The record of a car index, or null for an index that has none.
    AI_Vehicle* GetDriver(int32_t carIndex) const;
    // Both do nothing for an index without a record.
    void SetTarget(int32_t carIndex, int32_t slot, CPLine* line);
    void StepCar(int32_t carIndex, CPRef car, const plat::Vector3& forward, float speed,
                 CPRef target, int32_t rangeMin, int32_t rangeMax);

    const std::vector<std::unique_ptr<AI_Vehicle>>& GetOpponents() const { return opponents; }
    const std::vector<std::unique_ptr<AI_Vehicle>>& GetTraffic() const { return traffic; }

    uint8_t enabled = 0;
    int32_t raceMode = 0;

  private:
    std::vector<std::unique_ptr<AI_Vehicle>> opponents;
    std::vector<std::unique_ptr<AI_Vehicle>> traffic;
};

// The one computer-driver manager, made by the driver; null until then.
CPAIManager* GetAIManager();
void SetAIManager(CPAIManager* manager);
