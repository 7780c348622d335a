#include "core/PCommandDispatcher.h"
#include "core/PGameObject.h"
#include "core/PTime.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PLine.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lapcount
{
// Only the first places of the car list take part in the race standings.
constexpr size_t kRacingCarPlaces = 5;
// Squared x-y distance within which a track point can be nearest at all.
constexpr float kNearestBound = 100000.0f;
// A step of this many track points or more is the car crossing the ring's seam.
constexpr int32_t kSeamStep = 15;
constexpr int32_t kPlayerLapMargin = 20;
constexpr int32_t kComputerLapMargin = 50;
constexpr int32_t kStartResetProgress = 70;
constexpr float kStartLineReach = 2.0f;

void ShowMessage(const char* text)
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByName("game_interface", "show_message", text);
}

// How a car's progress on the ring is counted: a step of `seam` track points or more is the car
// crossing the ring's seam, and a lap is complete at the start point once the progress within
// it reaches `threshold`.
struct LapRule
{
    int32_t seam = kSeamStep;
    int32_t threshold = 0;
};

// The rule for a ring of `pointCount` points and a car whose lap needs all but `margin` of
// them. On a ring no longer than the margin that threshold is 0 or less, and a car standing
// on the start point would complete a lap every frame: there a lap needs more than half the
// ring, and the seam lies half the ring away, so that a step forward across it is never a
// lap backwards.
LapRule RuleFor(int32_t pointCount, int32_t margin)
{
    if (pointCount - margin >= 1)
        return {kSeamStep, pointCount - margin};
    return {std::clamp((pointCount - 1) / 2, 1, kSeamStep), pointCount / 2 + 1};
}

// Progress in track-point steps from one nearest point to the next on a ring of `ringSteps`
// steps; crossing the seam counts as the short way round.
int32_t ProgressStep(int32_t from, int32_t to, int32_t ringSteps, const LapRule& rule)
{
    int32_t delta = to - from;
    if (delta <= -rule.seam)
        delta += ringSteps;
    if (delta >= rule.seam)
        delta -= ringSteps;
    return delta;
}

float& LapTimeEntry(CPCarRaceRecord& race, int32_t lap)
{
    const size_t index = static_cast<size_t>(std::max(lap, 1) - 1);
    if (race.lapTimes.size() <= index)
        race.lapTimes.resize(index + 1, 0.0f);
    return race.lapTimes[index];
}

CPCarRaceRecord& ComputerRecord(CPGameData& data, const std::string& key)
{
    auto found = data.carRaceTable.find(key);
    if (found == data.carRaceTable.end())
    {
        CPCarRaceRecord record;
        record.lapTimes.assign(20, 0.0f);
        found = data.carRaceTable.emplace(key, record).first;
    }
    return found->second;
}

} // namespace lapcount

using namespace lapcount;

std::string CPLevel::ComputerCarKey(size_t index) const
{
    std::string model;
    if (index < carModelNames.size())
        model = carModelNames[index];
    else if (const auto* car = index < cars.size() ? dynamic_cast<const CPGameObject*>(cars[index].Get()) : nullptr)
        model = car->GetName();
    return model + std::to_string(index);
}

const CPPlayer* CPLevel::NextRacingComputerCar(size_t& index) const
{
    for (; index < cars.size() && index < kRacingCarPlaces; ++index)
    {
        const auto* car = dynamic_cast<const CPPlayer*>(cars[index].Get());
        if (car && (car->GetFlags() & CPPlayer::kHumanPlayer) == 0)
            return car;
    }
    return nullptr;
}

int32_t CPLevel::NearestTrackPoint(const plat::Vector3& point) const
{
    float best = kNearestBound;
    int32_t nearest = -1;
    for (size_t i = 0; i < trackPoints.size(); ++i)
    {
        const plat::Vector3& centre = trackPoints[i]->centre;
        const float dx = centre.x - point.x;
        const float dy = centre.y - point.y;
        const float distance = dx * dx + dy * dy;
        // Among equal distances the later point wins.
        if (distance <= best)
        {
            best = distance;
            nearest = static_cast<int32_t>(i);
        }
    }
    return nearest;
}

void CPLevel::EnterFinisher(int32_t car)
{
    if (firstPlace == car || secondPlace == car || thirdPlace == car)
        return;
    for (int32_t* slot : {&firstPlace, &secondPlace, &thirdPlace})
        if (*slot == -1)
        {
            *slot = car;
            return;
        }
}

void CPLevel::FindNearestTrackPoints()
{
    playerTrackProgress = 0;
    // A second start of the same level counts the ring once, not twice.
    trackPoints.clear();
    if (CPLine* first = centerPath ? centerPath->GetFirstLine() : nullptr)
    {
        CPLine* line = first;
        do
        {
            trackPoints.push_back(line);
            line = reversed ? line->previous : line->next;
        } while (line && line != first && trackPoints.size() <= centerPath->GetLines().size());
    }

    if (activeCar)
        playerTrackIndex = NearestTrackPoint(activeCar->GetPosition());
    startTrackIndex = NearestTrackPoint(startLineCentre);
    startLineVector.z = 0.0f;

    carTrackIndex.assign(kCarSlots, 0);
    carLapCount.assign(kCarSlots, 0);
    size_t slot = 0;
    for (const CPRef& ref : cars)
    {
        if (slot >= 5)
            break;
        const auto* car = dynamic_cast<const CPPlayer*>(ref.Get());
        if (!car || (car->GetFlags() & CPPlayer::kTraffic) != 0)
            continue;
        carTrackIndex[slot++] = NearestTrackPoint(car->GetPosition());
    }
}

void CPLevel::UpdateTimers()
{
    UpdateProgress();
    CPGameData* data = GetGameData();
    if (!updateTime || !data)
        return;
    LapTimeEntry(data->playerRace, data->playerRace.lap) += FrameStep;
    data->raceTime += FrameStep;
}

void CPLevel::UpdateProgress()
{
    CPGameData* data = GetGameData();
    if (!data || trackPoints.empty())
        return;
    const auto pointCount = static_cast<int32_t>(trackPoints.size());
    const int32_t ringSteps = pointCount - 1;
    const LapRule playerRule = RuleFor(pointCount, kPlayerLapMargin);
    const LapRule computerRule = RuleFor(pointCount, kComputerLapMargin);

    if (activeCar)
    {
        CPCarRaceRecord& race = data->playerRace;
        const plat::Vector3 position = activeCar->GetPosition();
        const int32_t k = NearestTrackPoint(position);
        if (k != -1 && k != playerTrackIndex)
        {
            const int32_t delta = ProgressStep(playerTrackIndex, k, ringSteps, playerRule);
            playerTrackProgress += delta;
            race.progress += delta;
            playerTrackIndex = k;
        }

        const plat::Vector3 toLine{startLineCentre.x - position.x, startLineCentre.y - position.y,
                                   0.0f};
        const plat::Vector3 across = plat::Vec3Normalize(startLineVector);
        const float lineDistance = plat::Vec3Length(plat::Vec3Cross(toLine, across));
        if (playerTrackProgress >= playerRule.threshold &&
            k == startTrackIndex && lineDistance <= kStartLineReach)
        {
            ++race.lap;
            LapTimeEntry(race, race.lap) = 0.0f;
            playerTrackProgress = 0;
            // The player's laps count the whole ring.
            race.progress = pointCount * (race.lap - 1);
            if (data->raceLaps < race.lap)
                EnterFinisher(kPlayerFinisher);
            else if (data->raceLaps == race.lap)
                ShowMessage("posledniy_krug!");
            else
                ShowMessage("krug_proiden!");
        }
        if (k == startTrackIndex && playerTrackProgress < kStartResetProgress && race.lap == 1)
            race.progress = 0;
    }

    size_t slot = 0;
    for (size_t i = 0; const CPPlayer* car = NextRacingComputerCar(i); ++i, ++slot)
    {
        const int32_t k = NearestTrackPoint(car->GetPosition());
        // The key is built only on the frames that touch the car's record.
        const auto key = [this, i] { return ComputerCarKey(i); };
        auto& trackIndex = carTrackIndex[slot];
        auto& lapCount = carLapCount[slot];
        if (k != -1 && k != trackIndex)
        {
            const int32_t delta = ProgressStep(trackIndex, k, ringSteps, computerRule);
            ComputerRecord(*data, key()).progress += delta;
            lapCount += delta;
            trackIndex = k;
        }
        if (lapCount >= computerRule.threshold && k == startTrackIndex)
        {
            if (auto found = data->carRaceTable.find(key()); found != data->carRaceTable.end())
            {
                CPCarRaceRecord& record = found->second;
                ++record.lap;
                record.progress = ringSteps * (record.lap - 1);
                if (record.lap > data->raceLaps)
                    EnterFinisher(static_cast<int32_t>(i));
            }
            lapCount = 0;
        }
        if (k == startTrackIndex)
        {
            CPCarRaceRecord& record = ComputerRecord(*data, key());
            if (record.lap == 1 && record.progress < kStartResetProgress)
                record.progress = 0;
        }
    }
}
