#pragma once

#include "core/PObjUpdater.h"
#include "core/PObject.h"
#include "game/PCamera.h"
#include "game/PGhostSample.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/math/Matrix.h"
#include "platform/gfx/math/Vector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPBoundingBox;
class CPGameObject;
class CPLevelBranch;
struct CPLine;
class CPQuadNode;
class CPRenderList;
struct CPLevelRecord;
class CPSpline;
struct CPRayQuery;
class CPPlayer;

// A timed checkpoint of the level file: passing it puts its seconds on the countdown.
struct CPCheckpoint
{
    CPRef object;
    float seconds = 0.0f;
};

// A marker that the checkpoint script functions show one after the other.
struct CPCheckpointMarker
{
    std::string numberText;
    int32_t number = 0;
    CPRef object;
};

// One camera view's settings, as the player car's description gives them.
struct CPCameraSettings
{
    float distance = 7.0f;
    float height = 2.0f;
    float angle = 0.0f;
    float angleDiv = 0.0f;
    float distanceDiv = 0.0f;
    float blur = 0.0f;
    float fov = 50.0f;
};

// The running race level: everything a loaded level consists of and the whole race
// state that the race flow reads and writes. Constructing one makes it the current
// level; it is not a counted object.
class CPLevel
{
  public:
    static constexpr int32_t kCarSlots = 20;
    // The player car's model until the load takes the game data's.
    static constexpr const char* kDefaultCarModel = "zil_130_";
    static constexpr int32_t kMaxGridCells = 1000;
    // What a finisher slot holds for the player's car; computer cars are held by index.
    static constexpr int32_t kPlayerFinisher = 10;

    CPLevel();
    virtual ~CPLevel();
    CPLevel(const CPLevel&) = delete;
    CPLevel& operator=(const CPLevel&) = delete;

    virtual std::string GetTypeName() const { return "CPLevel"; }

    CPRef GetCamera() const { return CPRef(camera.get()); }
    int32_t GetLevelNumber() const { return levelNumber; }
    void SetPlayerCarModel(const std::string& model) { playerCarModel = model; }
    // Views 0 and 1 chase the player's car with the "camera" and "camera2" settings,
    // view 2 is the fixed view; any other value only records the view.
    void SetCameraView(int32_t view);
    // A new lens flare, loaded from "lensflare2", for a light at ten times the point; the one
    // it replaces is deleted.
    void SetLensFlare(const plat::Vector3& point);
    // Queues the level's light for this frame while the render manager has room.
    void AddLightToRenderer() const;
    // Seconds of wall-clock time since the previous call (or the construction).
    float TakeWallClockStep();
    // Sets the global shadow matrix for this level's light; the level clears it when it goes.
    void SetShadowMatrix(const plat::Matrix& matrix);

    // Loads the level "Data\\Levels\\<name>.lvl" with its scene, ground, road, physics world,
    // spatial structure, cars and camera settings into this freshly made level. False, with
    // nothing of the file built, when the file cannot be read, is cut short or its counts
    // claim more than it holds.
    bool Load(const std::string& levelName, bool singleMode, bool timeMode);
    // 1 to 10 for "level1" to "level10" (exactly), else 0.
    static int32_t LevelNumberOf(const std::string& levelName);
    // The computer cars' model names are this base followed by 1, 2, ...
    static std::string OpponentModelBase(const std::string& levelName, bool singleMode,
                                         const std::string& playerModel);

    // Segment queries. The query's distance is the segment's length and shortens with each
    // hit; the player-ray and ray traces write the end point into its hit point. The lists of
    // placed and further objects are tested only when the player car is near the segment;
    // the player car itself is picked by TraceRay, never by TracePlayerRay.
    bool TracePlayerRay(CPRayQuery& query);
    bool TraceRay(CPRayQuery& query);
    // The computer cars in order, the first that is hit ends the test; then the active car.
    bool TraceCars(CPRayQuery& query);
    // Appends every object whose subtree box the sphere meets: of the tree, the player car,
    // and, around the player car, the placed objects and the grid cells; then the further
    // objects. An object may come more than once.
    void QueryGridSphere(const plat::Vector3& centre, float radius, std::vector<CPRef>& found);
    // Makes the empty grid of 10-unit cells over the level's width and depth (at least one
    // cell, at most kMaxGridCells, a side).
    void CreateGrid();
    // "chk<number><separator><resource>": loads the resource's description as a hidden
    // marker at the pose (rotated by the inverse) and appends it to checkpointList. The
    // number is the run of digits and '-' from the fourth character; an empty resource name
    // loads ".rdf" (so the fallback description). A resource that does not load adds nothing.
    void AddCheckpoint(const std::string& entryName, const plat::Vector3& position,
                       const plat::Quaternion& rotation);
    // Files the object in the cell under it; outside the grid, in the nearest border cell.
    void AddToGrid(CPGameObject* object);
    // Copies of the collision boxes of the tree's pickable objects, static ones first.
    void CollectCollisionBoxes(std::vector<CPBoundingBox>& boxes) const;
    // Aims and fires the player car's weapon; nothing without a player car.
    void AimPlayerWeapon(const plat::Vector3& point, CPRef target);
    void SuspendExtraCars() { raceRunning = false; }
    void ResumeExtraCars();
    // Ends the race (the race clock stops) and lets go of everything the level holds, its
    // camera too; every query stays safe.
    void Stop();
    // The race start: resets the race state, files the level's processes, camera views and
    // queue matrices, activates the scene and then the player car, and prepares the lap
    // counting.
    void Start();
    // One frame of the race, run by the level's updater after the computer drivers and the
    // physics: race end, clocks, countdowns, cars, camera, boost zones, checkpoints, ghost and
    // the scene handed to the render list.
    void UpdateRace();
    // The ring of the centre path into trackPoints (emptied first) and the nearest points of
    // the active car, the start line and the counted computer cars.
    void FindNearestTrackPoints();
    // Lap counting, then the lap and race times while the race clock runs.
    void UpdateTimers();
    void UpdateProgress();
    // Index in trackPoints of the point nearest in x and y; -1 when none is within reach.
    int32_t NearestTrackPoint(const plat::Vector3& point) const;
    // The race-table key of computer car `index`: its model name and the index.
    std::string ComputerCarKey(size_t index) const;
    // The first computer car that races (one of the first five cars, not the player's) at
    // place `index` of the car list or later; index is moved to its place. Null when none is
    // left. The n-th car found is racing computer car n.
    const CPPlayer* NextRacingComputerCar(size_t& index) const;
    // Enters the car (10: the player's car) into the first free finisher slot, once.
    void EnterFinisher(int32_t car);
    bool IsPlayerMovingBackwards() const;

    CPRef GetCenterPath() const;
    CPRef GetLeftPath() const;
    CPRef GetRightPath() const;

    // Time-attack ghost.
    CPRef ghostCar;
    float ghostRecordTime = 0.0f;
    float ghostLastSampleTime = 0.0f;
    int32_t ghostPlaybackIndex = 0;
    std::vector<CPGhostSample> ghostSamples;

    // Clocks and race state.
    float halfSecondTimer = 0.0f;
    float raceClock = 0.0f;
    // Milliseconds of the platform clock, compared by unsigned difference so that the
    // clock's wrap after 49 days is one ordinary step.
    uint32_t lastFrameTime = 0;
    float levelTimeLeft = 0.0f;
    float spinClock = 0.0f;
    float demoCutTimer = 0.0f;
    float boostCooldown = 0.0f;
    float physicsStepAccumulator = 0.0f;
    int32_t opponentCount = 0;
    bool rollingDemo = true;
    bool levelFailedSent = false;
    bool raceRunning = true; // the extra computer cars (from the sixth on) take part
    double loadSeconds = 0.0; // how long InitLevel took to load the level, for the driver's figures
    bool raceOver = false;
    bool raceFinished = false;
    bool reversed = false;
    bool stopped = false;
    bool timeMode = false;
    bool singleMode = false;
    bool playerShot = false;
    // The race clock runs (script SetUpdateTime, read by IsRaceStarted): the lap and race
    // times advance and bonuses can be picked up.
    bool updateTime = false;
    int32_t placeToFinish = 0;
    int32_t firstPlace = -1;
    int32_t secondPlace = -1;
    int32_t thirdPlace = -1;
    int32_t levelNumber = 0;

    // Cars. activeCar is the car participant that the camera follows, not counted.
    std::string playerCarModel = kDefaultCarModel;
    std::string playerCarModelCopy;
    std::vector<std::string> carModelNames;
    CPRef playerCar;
    CPGameObject* activeCar = nullptr;
    std::vector<CPRef> cars;
    float playerSpeed = 0.0f;
    float activeCarHeading = 0.0f;
    plat::Vector3 activeCarForward{0.0f, -1.0f, 0.0f};
    // Copied from the active car's physical car by the race flow for the chase camera.
    float activeCarSteering = 0.0f;
    plat::Vector3 activeCarWheelPoint;

    // Track paths and lap counting. The level owns its paths.
    std::unique_ptr<CPSpline> centerPath;
    std::unique_ptr<CPSpline> leftPath;
    std::unique_ptr<CPSpline> rightPath;
    CPLine* activeCarLine = nullptr;
    std::vector<CPLine*> trackPoints;
    std::vector<int32_t> carTrackIndex = std::vector<int32_t>(kCarSlots, 0);
    std::vector<int32_t> carLapCount = std::vector<int32_t>(kCarSlots, 0);
    int32_t playerTrackIndex = 0;
    int32_t playerTrackProgress = 0;
    int32_t startTrackIndex = 0;
    plat::Vector3 startLineVector;
    plat::Vector3 startLineCentre;
    float trackHeading = 0.0f;

    // Checkpoints and markers.
    std::vector<CPCheckpointMarker> checkpointList;
    size_t checkpointCursor = 0;
    CPRef checkpointMarker;
    CPRef checkpointPointer;
    std::vector<CPCheckpoint> checkpoints;
    float checkpointTime = 0.0f;
    int32_t lastCheckpoint = -1;
    int32_t checkpointsPassed = 0;
    std::vector<CPGameObject*> arrowMarkers;
    std::unordered_map<std::string, plat::Vector3> enemySources;

    // Scene and spatial structures. The object lists do not hold references.
    CPRef levelScene;
    CPRef roadPhysics;
    CPRef terrain;
    std::unique_ptr<CPLevelBranch> branchTree;
    std::unique_ptr<CPQuadNode> quadTree; // used instead of branchTree when "quadlevels" is set
    std::vector<CPGameObject*> placedObjects;
    std::vector<CPGameObject*> queryObjects;
    std::vector<std::vector<CPGameObject*>> gridCells;
    std::vector<int32_t> gridCounts;
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    float levelWidth = 10.0f;
    float levelHeight = 10.0f;

    // The per-frame race process; the level owns it, so it cannot outlive the level.
    std::unique_ptr<CPObjUpdater> raceUpdater;

    // Camera and its settings of the three views.
    std::unique_ptr<CPCamera> camera;
    int32_t cameraView = 0;
    int32_t demoCameraMode = 0; // the camera shot (0, 1 or 2); spinClock times its orbit
    float orbitSide = 1.0f;     // -1 or +1: which way shot 1 orbits
    float currentDistance = 7.0f;
    float currentHeight = 2.0f;
    float currentAngle = 0.0f;
    float currentAngleDiv = 0.0f;
    float currentDistanceDiv = 0.0f;
    // By view: the chase view, the second view and the fixed view.
    std::array<CPCameraSettings, 3> cameraSettings;

    // Every tree the loader made (scene, ground, road, placed objects, cars, ghost); the
    // level deletes them with itself.
    std::vector<CPGameObject*> loadedTrees;
    // Lets go of every pointer into the loaded trees, then deletes them.
    void DeleteLoadedTrees();
    // Whether a computer driver's record steers one of this level's cars.
    bool DriversHoldCars() const;

    // Light and lens flare.
    plat::Light sunLight{};
    uint32_t ambientColour = 0;
    CPRef lensFlare; // owned: out of the interface list, deleted with the level
    plat::Vector3 lensFlareSource;

  private:
    // The steps of UpdateRace, in the order it takes them.
    void DecideRaceEnd();
    void EndRace(const char* message);
    void FinishTimeAttack();
    void StepCheckpointCountdown(float dt);
    void StepDemoCuts(float dt);
    void StepPlayerCar(float dt);
    void FeedCamera();
    void StepComputerCars(float dt);
    void ApplyBoostZones(float dt);
    void PassCheckpoints();
    void PlaceCamera();
    void StepGhost(CPRenderList* list);
    void DrawCars(CPRenderList& list);
    // Shows the lens flare where the sky's sun lies on the screen while it is in sight.
    void UpdateLensFlare();
    // The game data's record of this level's number; null outside 1 to 10.
    CPLevelRecord* LevelRecord() const;
};

// The current level, or null. Set by the level's constructor, cleared by its destructor.
extern CPLevel* CurrentLevel;
CPLevel* GetCurrentLevel();
// Forgets the current level without deleting it.
void ClearCurrentLevel();
// Deletes the current level, if any, stopping its race first when it runs.
void DeleteCurrentLevel();

// Transforms the meshes of the object's subtree in place (the loader scales static
// objects with it): mesh nodes and their further levels of detail, then every child.
void ApplyMatrixToMeshes(CPRef object, const plat::Matrix& matrix);
