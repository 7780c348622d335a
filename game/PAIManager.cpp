/*
 * Holds the driver records and passes data through them in two stages. SetTarget and StepCar find
 * a record by car index and store the inputs in it; Update later has a path follower decide from
 * each record and sets the resulting controls on the car. AddDrivers must come first, as inputs
 * for a missing record are dropped.
 */
#include "game/PAIManager.h"

#include "game/PLevel.h"
#include "game/PPathFollower.h"
#include "game/PPlayer.h"

namespace
{
CPAIManager* aiManager = nullptr;
} // namespace

CPAIManager* GetAIManager()
{
    return aiManager;
}

void SetAIManager(CPAIManager* manager)
{
    aiManager = manager;
}

// Clears the global pointer only if it names this object, so destroying another manager leaves the
// registered one in place.
CPAIManager::~CPAIManager()
{
    if (aiManager == this)
        aiManager = nullptr;
}

void CPAIManager::ResetAll()
{
    for (auto* drivers : {&opponents, &traffic})
    {
        for (const auto& driver : *drivers)
            driver->ReleaseTarget();
        drivers->clear();
    }
}

// Appends without clearing, so call ResetAll before filling again. A count of zero or less adds no
// traffic.
void CPAIManager::AddDrivers(int32_t trafficCount)
{
    for (int32_t i = 0; i < kOpponentCount; ++i)
        opponents.push_back(std::make_unique<AI_Vehicle>());
    for (int32_t i = 0; i < trafficCount; ++i)
        traffic.push_back(std::make_unique<AI_Vehicle>());
}

AI_Vehicle* CPAIManager::GetDriver(int32_t carIndex) const
{
    if (carIndex < 0)
        return nullptr;
    const auto index = static_cast<size_t>(carIndex);
    if (carIndex < kOpponentCount)
        return index < opponents.size() ? opponents[index].get() : nullptr;
    // Traffic indices follow the opponents': car 7 is traffic record 2.
    const size_t trafficIndex = index - kOpponentCount;
    return trafficIndex < traffic.size() ? traffic[trafficIndex].get() : nullptr;
}

void CPAIManager::SetTarget(int32_t carIndex, int32_t slot, CPLine* line)
{
    if (AI_Vehicle* driver = GetDriver(carIndex))
        driver->SetTarget(slot, line);
}

void CPAIManager::StepCar(int32_t carIndex, CPRef car, const plat::Vector3& forward, float speed,
                          CPRef target, int32_t rangeMin, int32_t rangeMax)
{
    if (AI_Vehicle* driver = GetDriver(carIndex))
        driver->SetInput(car, forward, speed, target, rangeMin, rangeMax);
}

int32_t CPAIManager::Update()
{
    if (!enabled)
        return 0;
    const CPPathFollower follower;
    auto drive = [&follower](AI_Vehicle& driver)
    {
        // A record with no target, or one that is not a CPPlayer, is skipped.
        if (auto* car = dynamic_cast<CPPlayer*>(driver.target.Get()))
        {
            const CPDriverControls controls = follower.Decide(driver);
            car->SetControls(controls.throttle, controls.steering);
        }
    };
    for (const auto& driver : opponents)
        drive(*driver);
    // The traffic sits out while the level holds the extra cars back.
    const CPLevel* level = GetCurrentLevel();
    // With no current level the traffic is driven too.
    if (!level || level->raceRunning)
        for (const auto& driver : traffic)
            drive(*driver);
    return 0;
}
