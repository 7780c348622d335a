/*
 * Runs the race of a loaded level, from its start to the last lens flare of each frame. Start
 * resets the race state and binds UpdateRace to an updater in the task list, and from then on
 * UpdateRace carries out the other steps. Within a frame it first judges the finishing places and
 * the clocks, then moves the cars, then applies boost zones and checkpoints, and at last places
 * the camera and draws. That order matters, since the later steps read positions the earlier ones
 * have just changed. The raceOver and raceFinished flags, set together by EndRace, keep a finished
 * race from being judged again.
 */
#include "DynamicSky/PSkyInterface.h"
#include "Render/PQuadNode.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Sound/NSound.h"
#include "Sound/PSoundManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PExactCast.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "game/PAIManager.h"
#include "game/PCar.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PLevelBranch.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"
#include "interface/PLensFlare.h"
#include "platform/gfx/math/Plane.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace racestep
{
// One sixtieth of a second, the fixed step of the player's car.
constexpr float kCarStep = 0.016666668f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDemoCutInterval = 1.5f;
constexpr float kGhostInterval = 0.05f;
constexpr float kBoostCooldown = 2.0f;
constexpr float kFullNitro = 100.0f;
constexpr float kTrackSearchReach = 40.0f;
constexpr float kStartTimeLimit = 600.0f;
// The race clock stops growing once it reaches this, so it tells how far the opening of the race
// has come and not how long the race has lasted.
constexpr float kRaceClockLimit = 16.0f;
// Cars from this index on are stepped only while raceRunning is set, and they report no position
// to the game data.
constexpr int32_t kCountedCars = 5;
constexpr int32_t kMainViewKey = 16;
constexpr int32_t kSecondViewKey = 120;
constexpr int32_t kIdentityKey = 17;
constexpr int32_t kRacePriority = 500;
constexpr int32_t kScenePriority = 200;

void SendToInterface(const std::string& command, const std::string& params)
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByName("game_interface", command, params);
}

void SendGameOver()
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByName("jeep", "game_over", "");
}

// A car's front is its own negative y axis, so an unrotated car faces (0, -1, 0).
plat::Vector3 Forward(const CPGameObject& car)
{
    return plat::QuaternionRotate(car.GetRotation(), {0.0f, -1.0f, 0.0f});
}

plat::Vector3 Up(const CPGameObject& car)
{
    return plat::QuaternionRotate(car.GetRotation(), {0.0f, 0.0f, 1.0f});
}

// acos alone cannot tell left from right, so the sign comes from y: (0, 1, 0) gives a quarter turn
// and (0, -1, 0) the same, negative. The clamp is needed because rounding can push x just past 1,
// where acos has no answer.
float Heading(const plat::Vector3& forward)
{
    const float heading = std::acos(std::clamp(forward.x, -1.0f, 1.0f));
    return forward.y < 0.0f ? -heading : heading;
}

CPCar* CarOf(const CPGameObject* object)
{
    return object ? ExactFirstCast<CPCar>(object->GetCar().Get()) : nullptr;
}

// Adds a full load and cuts at the limit: 40 becomes 100, while a tank at -30 only reaches 70.
void FillNitro(CPCar& car)
{
    car.nitroTank = std::min(car.nitroTank + kFullNitro, kFullNitro);
}

void PlayBoostSound()
{
    CPSoundManager* sounds = GetSoundManager();
    auto* sound = sounds ? dynamic_cast<CNSound*>(sounds->GetSound("fast").Get()) : nullptr;
    if (!sound)
        return;
    // A sound still running is taken back to its beginning, so a new boost is heard from the
    // start.
    if (sound->IsPlaying())
    {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, 0);
}
} // namespace racestep

using namespace racestep;

void CPLevel::Start()
{
    raceOver = false;
    // -1 marks a place nobody has taken yet; DecideRaceEnd relies on it.
    firstPlace = secondPlace = thirdPlace = -1;
    placeToFinish = 0;
    // Time left over from an earlier race would otherwise be stepped in the first frame.
    physicsStepAccumulator = 0.0f;
    FrameStep = 0.0f;

    CPTaskManager* tasks = GetTaskManager();
    CPAIManager* drivers = GetAIManager();
    if (drivers)
        drivers->SetPriority(CPAIManager::kPriority);
    if (CPPhysicWorld* world = GetPhysicWorld())
    {
        world->SetPriority(400);
        if (tasks)
            tasks->AddTask(CPRef(world));
    }
    if (camera)
    {
        camera->ActivateMain(kMainViewKey);
        camera->ActivateSecond(kSecondViewKey);
    }
    if (CPRender* render = GetRenderer())
    {
        render->SetQueueMatrix(kIdentityKey, plat::Matrix::Identity());
        const plat::Vector3& light = sunLight.direction;
        // This flattens onto the plane z = 0, while the matrix the loader gives the level uses z =
        // 0.5.
        render->SetQueueMatrix(kMainViewKey,
                               plat::MatrixShadow({light.x, light.y, light.z, 0.0f},
                                                  plat::Plane{0.0f, 0.0f, -1.0f, 0.0f}));
    }

    // The old updater may still be listed: stopped, it is dropped before it could run again.
    if (raceUpdater)
        raceUpdater->Stop();
    // The updater calls back through a bare this, so it must not run once the level is gone.
    raceUpdater.reset(CPObjUpdater::Bind([this] { UpdateRace(); }));
    raceUpdater->SetPriority(kRacePriority);
    if (tasks)
    {
        tasks->AddTask(CPRef(raceUpdater.get()));
        if (drivers)
            tasks->AddTask(CPRef(drivers));
    }

    stopped = false;
    // The player car before the scene, as the level's own start rules order them. The
    // script-side account of StartLevel names the scene first; the level's rules win, so the
    // scripts hear the player car's "add_object" first.
    if (auto* player = playerCar.As<CPGameObject>())
        player->Activate(kScenePriority);
    if (auto* scene = levelScene.As<CPGameObject>())
        scene->Activate(kScenePriority);
    checkpointCursor = 0;
    levelTimeLeft = kStartTimeLimit;

    if (CPGameData* data = GetGameData())
    {
        if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        {
            dispatcher->SendByName("gamemenu", "set_money", FormatFixed(data->money, 2));
            dispatcher->SendByName("gamemenu", "init_game_interface", "");
        }
        CPCarRaceRecord& race = data->playerRace;
        // A lap below 1 would clear the entry before the first, outside the list: it counts
        // as lap 1.
        const size_t current = static_cast<size_t>(std::max(race.lap, 1));
        // Lap n is kept at index n - 1. On lap 2 with one stored time the list grows to two and
        // only the second is cleared; the times of earlier laps stay.
        if (race.lapTimes.size() < current)
            race.lapTimes.resize(current, 0.0f);
        race.lapTimes[current - 1] = 0.0f;
        data->RestartNamedTimers();
    }
    FindNearestTrackPoints();
    raceClock = 0.0f;
    halfSecondTimer = 0.0f;
}

// Everything here runs on FrameStep except spinClock, which follows the wall clock.
void CPLevel::UpdateRace()
{
    const float dt = FrameStep;
    if (!raceOver)
        DecideRaceEnd();
    if (raceClock < kRaceClockLimit)
        raceClock += dt;
    halfSecondTimer += dt;
    StepCheckpointCountdown(dt);
    if (rollingDemo)
        StepDemoCuts(dt);
    ghostRecordTime += dt;
    levelTimeLeft -= dt;
    const float wallStep = TakeWallClockStep();
    UpdateTimers();
    if (CPGameData* data = GetGameData(); data && updateTime)
        data->CountDownNamedTimers(dt);
    spinClock += wallStep;
    // levelTimeLeft drops below zero again in the next frame, so it is levelFailedSent that keeps
    // the command from being sent twice.
    if (levelTimeLeft < 0.0f && !levelFailedSent)
    {
        levelTimeLeft = 0.0f;
        if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
            dispatcher->SendByCategory("main", "level_failed", "");
        levelFailedSent = true;
    }
    // In the demo the player's car is also in the list of computer cars, so StepComputerCars moves
    // it; stepping it here too would move it twice.
    if (!rollingDemo)
        StepPlayerCar(dt);

    FeedCamera();
    CPRender* render = GetRenderer();
    auto* list = render ? render->GetRenderList().As<CPRenderList>() : nullptr;
    StepComputerCars(dt);

    const auto* player = playerCar.As<CPGameObject>();
    if (centerPath && player)
    {
        float reach = kTrackSearchReach;
        trackHeading = centerPath->FindNearestLine(player->GetPosition(), reach, 1, activeCarLine);
    }
    ApplyBoostZones(dt);
    PassCheckpoints();
    PlaceCamera();

    if (timeMode)
        StepGhost(list);
    // The terrain is not among the objects given to the spatial structure, so it has to be added
    // to the render list here.
    if (list && cfg::plane != 0.0f && terrain.IsValid())
        list->AddObject(terrain);
    if (opponentCount > 0 && raceClock >= kRaceClockLimit && halfSecondTimer > 0.5f)
        halfSecondTimer = 0.0f;
    if (list)
        DrawCars(*list);
    UpdateLensFlare();
}

// The three places hold the finishers' numbers. placeToFinish is the last place that still wins,
// counted from 0: with 1, a player in second place gets "finish!" and one in third gets "lost!". A
// first place with a negative placeToFinish ends the judging without a message.
void CPLevel::DecideRaceEnd()
{
    if (firstPlace == kPlayerFinisher)
    {
        if (timeMode)
            FinishTimeAttack();
        else
        {
            SendToInterface("place", "1st");
            raceOver = true;
            if (placeToFinish >= 0)
                EndRace("finish!");
        }
    }
    else if (secondPlace == kPlayerFinisher || thirdPlace == kPlayerFinisher)
    {
        const bool second = secondPlace == kPlayerFinisher;
        SendToInterface("place", second ? "2nd" : "3rd");
        raceOver = true;
        EndRace(placeToFinish >= (second ? 1 : 2) ? "finish!" : "lost!");
    }
    // With all three places taken by others the race is lost at once, without waiting for the
    // player to arrive.
    if (firstPlace != -1 && secondPlace != -1 && thirdPlace != -1 &&
        firstPlace != kPlayerFinisher && secondPlace != kPlayerFinisher &&
        thirdPlace != kPlayerFinisher)
    {
        raceOver = true;
        EndRace("lost!");
    }
}

// Both flags are needed: raceOver stops the judging of places, raceFinished stops the checkpoints,
// and either one stops the countdown.
void CPLevel::EndRace(const char* message)
{
    SendToInterface("show_message", message);
    SendGameOver();
    raceFinished = true;
    raceOver = true;
}

void CPLevel::FinishTimeAttack()
{
    CPGameData* data = GetGameData();
    if (!data)
        return EndRace("lost!");
    const std::vector<float>& laps = data->playerRace.lapTimes;
    // The lap counter has already moved on from the lap just driven and the times are stored from
    // index 0, hence the 2: with lap 2 under way, the time of lap 1 is at index 0.
    const int32_t index = data->playerRace.lap - 2;
    const float lapTime = index >= 0 && static_cast<size_t>(index) < laps.size()
                              ? laps[static_cast<size_t>(index)]
                              : 0.0f;
    CPLevelRecord* record = LevelRecord();
    // A best time of 0 means no record has been set. An equal time does not beat the record: 61.5
    // against 61.5 is "lost!".
    if (!record || (record->bestTime != 0.0f && lapTime >= record->bestTime))
        return EndRace("lost!");
    record->bestTime = lapTime;
    // Time, model and samples are replaced together, because LoadGhost picks the ghost's car by
    // this model and StepGhost replays these samples.
    record->ghostModel = playerCarModelCopy;
    record->ghostSamples = ghostSamples;
    EndRace("finish!");
}

// Answers a pointer into the game data itself, so writing through it changes the stored record.
// Null means the level number has no record, and callers must test for it.
CPLevelRecord* CPLevel::LevelRecord() const
{
    CPGameData* data = GetGameData();
    if (!data || levelNumber < 1 || levelNumber > CPGameData::kLevelRecordCount)
        return nullptr;
    return &data->levelRecords[static_cast<size_t>(levelNumber - 1)];
}

void CPLevel::StepCheckpointCountdown(float dt)
{
    const CPGameData* data = GetGameData();
    // The countdown starts with the first checkpoint passed, since lastCheckpoint is -1 until
    // then.
    if (!data || !data->levelStarted || lastCheckpoint == -1 || raceFinished || raceOver ||
        singleMode)
        return;
    // This runs before PassCheckpoints in the same frame, so a checkpoint reached in the very
    // frame the time runs out comes too late: EndRace has already set raceFinished.
    checkpointTime -= dt;
    if (checkpointTime > 0.0f)
        return;
    SendToInterface("checkpoint", "timeout!,1");
    checkpointTime = 0.0f;
    EndRace("lost!");
}

void CPLevel::StepDemoCuts(float dt)
{
    demoCutTimer += dt;
    if (!(demoCutTimer > kDemoCutInterval))
        return;
    demoCutTimer = 0.0f;
    // An odd number draws one of three camera modes, an even one switches between views 0 and 1.
    // Drawing the mode already in use changes nothing and leaves spinClock running.
    if (plat::Random() % 2 != 0)
    {
        const int32_t mode = plat::Random() % 3;
        if (mode != demoCameraMode)
        {
            demoCameraMode = mode;
            spinClock = 0.0f;
        }
    }
    else
    {
        SetCameraView(plat::Random() % 2);
    }
}

void CPLevel::StepPlayerCar(float dt)
{
    // Frame time is saved up and spent in whole steps: a frame of 0.04 s gives two steps and
    // leaves about 0.0067 s for the next frame.
    physicsStepAccumulator += dt;
    auto* player = playerCar.As<CPPlayer>();
    // A stalled frame catches up a bounded number of steps; the rest of its time is dropped.
    int32_t steps = 0;
    while (physicsStepAccumulator >= kCarStep)
    {
        if (steps == CPPhysicWorld::kMaxStepsPerFrame)
        {
            // Only the fraction of a step is kept, so the following frames are not burdened with
            // the backlog.
            physicsStepAccumulator = std::fmod(physicsStepAccumulator, kCarStep);
            break;
        }
        if (player)
            player->Update(kCarStep);
        physicsStepAccumulator -= kCarStep;
        ++steps;
    }
}

void CPLevel::FeedCamera()
{
    if (!camera || !activeCar)
        return;
    const plat::Vector3 forward = Forward(*activeCar);
    const CPCar* car = CarOf(activeCar);
    playerSpeed = car ? car->speed : 0.0f;
    camera->angleDiv = currentAngleDiv;
    camera->carSpeed = playerSpeed;
    // Zero for a level car and negative with the nose up: a forward z of 0.5 gives 1.047 - 1.571,
    // about -0.524.
    camera->carPitch = std::acos(std::clamp(forward.z, -1.0f, 1.0f)) - kHalfPi;
    camera->pitch = currentAngle;
    const plat::Vector3& position = activeCar->GetPosition();
    // This mode aims at two thirds of the view's height and draws back with speed: a speed of 30
    // over a divisor of 10 adds 3 to the distance. A divisor of 0 adds nothing.
    if (demoCameraMode == 1)
    {
        camera->target = position + plat::Vector3{0.0f, 0.0f, currentHeight * 2.0f / 3.0f};
        camera->targetDistance =
            (currentDistanceDiv != 0.0f ? playerSpeed / currentDistanceDiv : 0.0f) +
            currentDistance;
    }
    else if (cameraView == 0 || cameraView == 1)
    {
        camera->distanceDiv = currentDistanceDiv;
        camera->targetDistance = currentDistance;
        camera->target = position + plat::Vector3{0.0f, 0.0f, currentHeight};
    }
    // A distance of exactly 0 counts as not set yet and jumps straight to the target.
    if (camera->distance == 0.0f)
        camera->distance = camera->targetDistance;
    const auto* participant = dynamic_cast<const CPPlayer*>(activeCar);
    const plat::Vector4 velocity = participant ? participant->GetVelocity() : plat::Vector4{};
    const float speedSq =
        velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
    camera->velocity = speedSq < 1e-6f ? 0.0f : std::sqrt(speedSq);
}

// The position in the list is also the number of the car's driver record, which the loader used
// when it set the path targets. An entry that holds no car is therefore skipped, not removed.
void CPLevel::StepComputerCars(float dt)
{
    CPAIManager* drivers = GetAIManager();
    CPGameData* data = GetGameData();
    for (size_t i = 0; i < cars.size(); ++i)
    {
        auto* car = cars[i].As<CPPlayer>();
        if (!car)
            continue;
        const auto index = static_cast<int32_t>(i);
        if (!raceRunning && index >= kCountedCars)
            continue;
        const CPCar* physical = car->GetCarObject();
        const float speed = physical ? physical->speed : 0.0f;
        // The speed is handed over with its sign turned unless the throttle is negative: 20 with
        // the throttle at 0.5 goes in as -20, and with it at -0.5 as 20.
        if (drivers)
            drivers->StepCar(index, cars[i], Forward(*car), car->throttle < 0.0f ? speed : -speed,
                             cars[i], car->rangeMin, car->rangeMax);
        car->Update(dt);
        if (data && index < kCountedCars)
        {
            const plat::Vector3& p = car->GetPosition();
            data->opponentPositions[std::to_string(index)] = {p.x, p.y};
        }
    }
}

void CPLevel::ApplyBoostZones(float dt)
{
    // Held at exactly 0 once it has run out, which the equality test below depends on.
    boostCooldown = std::max(boostCooldown - dt, 0.0f);
    const auto* player = playerCar.As<CPGameObject>();
    CPCar* playerPhysics = CarOf(player);
    for (const CPGameObject* zone : arrowMarkers)
    {
        if (!zone)
            continue;
        const CPAxisBox& box = zone->GetCollisionBounds();
        if (player && box.ContainsPoint(player->GetPosition()))
        {
            // Topping up a full tank is no boost: no sound, no cooldown.
            if (playerPhysics && playerPhysics->nitroTank != kFullNitro && boostCooldown == 0.0f)
            {
                PlayBoostSound();
                boostCooldown = kBoostCooldown;
            }
            // The cooldown limits only the sound: the tank is filled in every frame the car spends
            // inside the zone.
            if (playerPhysics)
                FillNitro(*playerPhysics);
        }
        for (const CPRef& ref : cars)
        {
            const auto* car = ref.As<CPGameObject>();
            if (CPCar* physical = CarOf(car); physical && box.ContainsPoint(car->GetPosition()))
                FillNitro(*physical);
        }
    }
}

void CPLevel::PassCheckpoints()
{
    const auto* player = playerCar.As<CPGameObject>();
    if (singleMode || checkpoints.empty() || raceFinished || !player)
        return;
    const plat::Vector3& position = player->GetPosition();
    for (size_t i = 0; i < checkpoints.size(); ++i)
    {
        const auto* marker = checkpoints[i].object.As<CPGameObject>();
        const auto index = static_cast<int32_t>(i);
        // The car stays inside the box for many frames, so the checkpoint passed last is ignored
        // until another one has been passed.
        if (!marker || index == lastCheckpoint ||
            !marker->GetCollisionBounds().ContainsPoint(position))
            continue;
        ++checkpointsPassed;
        CPGameData* data = GetGameData();
        // The unused time is shown cut to tenths: 4.37 becomes 43.7, then 43, then 4.3.
        if (checkpointTime > 0.0f && data)
            SendToInterface("bonus_points",
                            "time," + data->GetText("bonus_time") + "," +
                                FormatFixed(std::trunc(checkpointTime * 10.0f) * 0.1f, 6));
        // The new time replaces what was left of the old one; nothing is carried over.
        checkpointTime = checkpoints[i].seconds;
        const auto count = static_cast<int32_t>(checkpoints.size());
        // With four checkpoints the fifth pass of lap 3 closes the race, so no checkpoint message
        // is sent for it.
        const bool lastOfRace = data && data->playerRace.lap == 3 && checkpointsPassed == count + 1;
        if (!lastOfRace)
            SendToInterface("checkpoint", lastCheckpoint != -1 ? "checkpoint!,1" : "checkpoint!,0");
        lastCheckpoint = index;
        // The pass beyond the full count is already the first of the next round, so counting goes
        // on from 1 and not from 0.
        if (checkpointsPassed > count)
            checkpointsPassed = 1;
        return;
    }
}

void CPLevel::PlaceCamera()
{
    if (!activeCar)
        return;
    const plat::Vector3 forward = Forward(*activeCar);
    const float heading = Heading(forward);
    // View 2 is fixed to the car: the eye is offset along the car's own forward and up axes, so it
    // tilts with the body. FeedCamera sets no target for this view outside demo mode 1.
    if (camera && cameraView == 2)
    {
        const plat::Vector3 up = Up(*activeCar);
        const CPCameraSettings& fixed = cameraSettings[2];
        const plat::Vector3 eye =
            activeCar->GetPosition() + forward * fixed.distance + up * fixed.height;
        camera->SetFixedView(eye, eye + forward, up);
        camera->SetYaw(heading);
    }
    activeCarForward = forward;
    activeCarHeading = heading;
    // The steering look reads the followed car as this frame's steps left it, the computer
    // cars' step included.
    const CPCar* car = CarOf(activeCar);
    activeCarSteering = car ? car->steering : 0.0f;
    activeCarWheelPoint = car ? car->wheelPoint : plat::Vector3{};
    // The update comes after the target, the fixed view and the yaw have been set, so the camera
    // moves on this frame's values.
    if (camera)
        camera->Update();
}

void CPLevel::StepGhost(CPRenderList* list)
{
    const auto* player = playerCar.As<CPGameObject>();
    // A pose is recorded once more than 0.05 s have passed since the last one. The real time is
    // stored with it, because the gaps vary with the frame rate.
    if (player && ghostLastSampleTime + kGhostInterval < ghostRecordTime)
    {
        ghostLastSampleTime = ghostRecordTime;
        ghostSamples.push_back({player->GetPosition(), player->GetRotation(), ghostLastSampleTime});
    }

    auto* ghost = ghostCar.As<CPGameObject>();
    if (!ghost)
        return;
    // A level numbered outside 1 to 10 has no record to read: its ghost is drawn where it
    // stands.
    const CPLevelRecord* record = LevelRecord();
    // An empty record has nothing to replay; a shorter one than the clock holds its last pose.
    if (record && !record->ghostSamples.empty())
    {
        const std::vector<CPGhostSample>& samples = record->ghostSamples;
        const auto last = static_cast<int32_t>(samples.size()) - 1;
        // Keeps the index inside the record before it is used to read a sample.
        ghostPlaybackIndex = std::clamp(ghostPlaybackIndex, 0, last);
        // Moves on to the first sample that is not older than the clock. The index only goes
        // forward, so playback relies on ghostRecordTime growing.
        while (samples[static_cast<size_t>(ghostPlaybackIndex)].time < ghostRecordTime &&
               ghostPlaybackIndex < last)
            ++ghostPlaybackIndex;
        const CPGhostSample& next = samples[static_cast<size_t>(ghostPlaybackIndex)];
        // At the first sample there is no earlier one to blend from, and past the last one the
        // ghost keeps the pose it has.
        if (!(next.time < ghostRecordTime) && ghostPlaybackIndex > 0)
        {
            const CPGhostSample& previous = samples[static_cast<size_t>(ghostPlaybackIndex - 1)];
            const float span = next.time - previous.time;
            // With samples at 1.00 and 1.05 and the clock at 1.02, t is 0.4. Two samples of equal
            // time would divide by zero, so the later one is taken whole.
            const float t = span > 0.0f ? (ghostRecordTime - previous.time) / span : 1.0f;
            ghost->SetPosition(previous.position + (next.position - previous.position) * t);
            // Only the position is blended; the rotation jumps to that of the coming sample.
            ghost->SetRotation(next.rotation);
            ghost->UpdateTransforms();
        }
    }
    if (list)
        list->AddSubtree(ghostCar);
}

void CPLevel::DrawCars(CPRenderList& list)
{
    for (const CPRef& ref : cars)
        if (auto* car = ref.As<CPPlayer>())
            car->Render(list);
    // In the demo the player's car was drawn with the list above and must not be drawn twice.
    if (!rollingDemo)
        if (auto* player = playerCar.As<CPPlayer>())
            player->Render(list);
    if (!CurrentCamera && !camera)
        return;
    const CPPerspectiveCamera& view = camera ? camera->MainView() : *CurrentCamera;
    // Only the tree chosen by this setting at load time exists, so changing the setting during a
    // race would leave the placed objects undrawn.
    if (cfg::quadlevels != 0)
    {
        if (quadTree)
            quadTree->Collect(view);
    }
    else if (branchTree)
        branchTree->Render(view);
}

void CPLevel::UpdateLensFlare()
{
    auto* flare = lensFlare.As<CPLensFlare>();
    const CPRender* render = GetRenderer();
    if (!flare || !render || cfg::lensflare == 0)
        return;
    const plat::Vector3 sun{SunPosition[0], SunPosition[1], SunPosition[2]};
    plat::Vector3 screen;
    render->ProjectToScreen(sun, screen);
    // A sun on the screen but behind the line of sight is hidden and still placed, so the
    // flare fades out where the sun is.
    const bool placed = screen.x >= 0.0f && screen.x < float(cfg::screenWidth) &&
                        screen.y >= 0.0f && screen.y < float(cfg::screenHeight) && sun.z > 0.0f;
    const CPPerspectiveCamera* view = camera ? &camera->MainView() : CurrentCamera;
    const plat::Vector3 sight = view ? view->GetLookAt() - view->GetEye() : plat::Vector3{};
    // The sun's position is used as a direction from the origin. Sight along (1, 0, 0) with the
    // sun at (1, 0, 1) gives about 0.71, which counts as ahead; anything past a right angle is
    // behind.
    const bool ahead = plat::Vec3Dot(plat::Vec3Normalize(sun), plat::Vec3Normalize(sight)) >= 0.0f;
    // With the sun off the screen the flare keeps its last position and is only hidden.
    if (placed)
        flare->SetScreenPosition(int32_t(screen.x), int32_t(screen.y));
    flare->SetVisible(placed && ahead);
    flare->Render();
}
