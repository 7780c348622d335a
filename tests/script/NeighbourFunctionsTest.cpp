/*
 * Checks the script functions that ask about the cars around the player: which sides are left, the
 * nearest car of a side, clear rays, driving direction and health bar positions. Each test places
 * cars with the race fixture's Current, Opponent, Car and Object, then asks from Lua, where the
 * cars are compared by their global names. Distances are chosen to hit ties and list limits, so
 * the order in which opponents are added is part of each test.
 */
#include "game/PCamera.h"
#include "tests/script/RaceScriptFixture.h"

#include <string>

namespace
{
using plat::Vector3;

constexpr uint32_t kLight = CPPlayer::kSunguard;
constexpr uint32_t kDark = CPPlayer::kMoonguard;
constexpr uint32_t kTraffic = CPPlayer::kTraffic;

struct NeighbourFunctions : RaceScriptTest
{
    // The chase camera's main view at the origin, looking along +Y with z up.
    CPPerspectiveCamera& Camera()
    {
        // A new camera replaces any earlier one, so a test that never calls this runs without a
        // camera, unless the base fixture made one.
        level->camera = std::make_unique<CPCamera>();
        CPPerspectiveCamera& view = level->camera->MainView();
        view.eye = {0, 0, 0};
        view.target = {0, 1, 0};
        view.up = {0, 0, 1};
        view.fieldOfView = 1.0f;
        view.nearPlane = 0.5f;
        view.farPlane = 1000.0f;
        // The fields were written directly; the flags make Update work out both matrices from
        // them.
        view.viewDirty = view.projectionDirty = true;
        view.Update();
        level->camera->target = {0, 10, 0};
        return view;
    }

    // The nearest car's global name, or "none".
    std::string Nearest(const std::string& call)
    {
        // The fourth result is compared with the globals by identity. Found is a global because
        // the chunk's locals are gone when C++ reads the answer; with no car it stays "none".
        Run("local x, y, z, car, d = " + call + R"(
            Found = "none"
            for _, name in ipairs({"Current", "A", "B", "C", "D", "E", "F", "G"}) do
                if car ~= nil and car == _G[name] then Found = name end
            end)");
        lua_getglobal(L(), "Found");
        // The text is copied before the pop, since Lua's pointer holds only while the value is on
        // the stack. A null pointer must not reach std::string.
        std::string name = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return name;
    }
};
} // namespace

TEST_F(NeighbourFunctions, SidesAreLeftWhileOneOfTheFirstFiveOpponentsIsWhole)
{
    // The current car carries both flags, yet light counts as gone: only opponents are looked at.
    Current({}, CPPlayer::kHumanPlayer | kLight | kDark);
    CPPlayer* dark = Opponent("A", {}, kDark);
    for (const char* name : {"B", "C", "D", "E"})
        Opponent(name, {}, kTraffic);
    Opponent("F", {}, kLight); // the sixth does not count
    Run("expect(IsLightLeft(), 0, 'light') expect(IsDarkLeft(), 1, 'dark')");
    // 100 is the point at which a car counts as destroyed; at 99.9 its side is still left.
    dark->damage = 100.0f;
    Run("expect(IsDarkLeft(), 0, 'destroyed')");
    dark->damage = 99.9f;
    Run("expect(IsDarkLeft(), 1, 'damaged')");
}

TEST_F(NeighbourFunctions, NearestSunguardSkipsDestroyedOpponentsAndPrefersTheLaterOfATie)
{
    // Seen from the origin, A, B and the current car are all 5 away. C at 2 is nearer but
    // destroyed, D is on the other side and E is traffic. The 15 far cars make G number
    // twenty-one, so even the wide search passes over it at distance 1.
    CPPlayer* current = Current({0, 5, 0}, CPPlayer::kHumanPlayer | kLight);
    Opponent("A", {5, 0, 0}, kLight);
    Opponent("B", {0, 5, 0}, kLight);
    CPPlayer* c = Opponent("C", {0, 0, 2}, kLight);
    Opponent("D", {-5, 0, 0}, kDark);
    Opponent("E", {0, 0, 4.5f}, kTraffic);
    for (int i = 0; i < 15; ++i)
        Opponent("Far", {100, 0, 0}, kTraffic);
    Opponent("G", {0, 0, 1}, kTraffic); // the twenty-first
    c->damage = 100.0f;
    EXPECT_EQ(Nearest("GetNearestSunguardPlayer(0, 0, 0)"), "B") << "later of two at 5";
    // The current car wins only if strictly nearer than the best opponent: 4.9 beats 5, while 5
    // against 5 further down leaves B.
    current->SetPosition({0, 0, 4.9f});
    EXPECT_EQ(Nearest("GetNearestSunguardPlayer(0, 0, 0)"), "Current") << "strictly nearer";
    current->damage = 100.0f;
    EXPECT_EQ(Nearest("GetNearestSunguardPlayer(0, 0, 0)"), "Current") << "destroyed or not";
    current->SetPosition({0, 0, 5});
    EXPECT_EQ(Nearest("GetNearestSunguardPlayer(0, 0, 0)"), "B") << "a tie keeps the opponent";
    EXPECT_EQ(Nearest("GetNearestSunguardPlayer(0, 0, 0, true)"), "E") << "wide takes traffic";
    // From 0,0,-1 both A and B are the root of 25 + 1 away, and B wins as the later one. Its
    // position 0,5,0 makes the sum 50. If no car is within reach, nothing is returned, not even a
    // nil.
    Run(R"(
        local x, y, z, car, d = GetNearestSunguardPlayer(0, 0, -1)
        expect(x + 10 * y + 100 * z, 50, "position of the nearest")
        expect(math.abs(d - math.sqrt(26)) < 1e-5, true, "distance")
        expect(select('#', GetNearestSunguardPlayer(1e6, 0, 0)), 0, "none within 10000")
    )");
}

TEST_F(NeighbourFunctions, NearestMoonguardTakesDestroyedCarsAndOnlyTheFirstFive)
{
    Current({0, 0, 0}, CPPlayer::kHumanPlayer | kLight);
    CPPlayer* a = Opponent("A", {10, 0, 0}, kDark);
    for (const char* name : {"B", "C", "D", "E"})
        Opponent(name, {50, 0, 0}, kLight);
    Opponent("F", {1, 0, 0}, kDark);
    // Unlike in the Sunguard search, a destroyed car still counts. F is nearer at 1 but is the
    // sixth opponent.
    a->damage = 100.0f;
    EXPECT_EQ(Nearest("GetNearestMoonguardPlayer(0, 0, 0)"), "A");
    EXPECT_EQ(Nearest("GetNearestMoonguardPlayer(0, 0, 0, true)"), "A") << "never wide";
    // With no active car and A moved to the other side, only F is left on the dark side, and as
    // the sixth it is not looked at.
    level->activeCar = nullptr;
    a->participantFlags = kLight;
    Run("expect(select('#', GetNearestMoonguardPlayer(0, 0, 0)), 0, 'no Moonguard car')");
}

TEST_F(NeighbourFunctions, RaysAreClearOrStopAtThePlayersSurroundings)
{
    Current({0, 0, 0});
    CPGameObject* wall = Object("Wall", {0, 5, 0});
    level->placedObjects = {wall};
    // The last three arguments are the ray's direction and length. The wall at y 5 blocks the ray
    // of length 10, so the first result is false and the unit direction 0,1,0 follows. A clear ray
    // gives true and the vector as passed, 4,0,3, not scaled to length 1.
    Run(R"(
        local r = pack(CrossPlayerRay(0, 0, 0, 0, 10, 0))
        expect(r.n, 4, "count") expect(r[1], false, "hit")
        expect(r[2] .. "," .. r[3] .. "," .. r[4], "0,1,0", "the unit direction")
        r = pack(CrossPlayerRay(0, 0, 0, 4, 0, 3))
        expect(r[1], true, "clear")
        expect(r[2] .. "," .. r[3] .. "," .. r[4], "4,0,3", "the whole length")
        r = pack(CrossPlayerRay(0, 0, 0, 0, 0, 0))
        expect(r.n, 4, "a zero direction ends without an error")
    )");
}

TEST_F(NeighbourFunctions, MovingForwardMeansWithinAQuarterTurnOfTheView)
{
    CPPlayer* car = Current({});
    Run("expect(select('#', IsPlayerMoveForward()), 0, 'no camera')");
    Camera();
    // Only the part of the velocity along the view, here +Y, decides: 0.01 is enough for forward
    // and -0.01 for not forward, however large the sideways part. A standing car counts as
    // forward.
    const std::pair<plat::Vector4, bool> cases[] = {
        {{0, 5, 0, 0}, true},   {{5, 0.01f, 0, 0}, true}, {{5, -0.01f, 0, 0}, false},
        {{0, -5, 0, 0}, false}, {{0, 0, 0, 0}, true},
    };
    for (const auto& [velocity, forward] : cases)
    {
        car->GetCarObject()->velocity = velocity;
        Run(std::string("expect(IsPlayerMoveForward(), ") + (forward ? "true" : "false") +
            ", 'forward')");
    }
    // The look-at point now lies behind, on -Y, so the velocity that was backwards before is
    // forwards.
    level->camera->fixedView = true;
    level->camera->fixedLookAt = {0, -10, 0};
    car->GetCarObject()->velocity = {0, -5, 0, 0};
    Run("expect(IsPlayerMoveForward(), true, 'the fixed look-at point')");

    // This check compares headings and not velocity: 3.0 away from the track's heading is
    // backwards, 0.5 is not.
    level->trackHeading = 0.0f;
    level->activeCarHeading = 3.0f;
    Run("expect(IsPlayerMovingBackwards(), true, 'against the track')");
    level->activeCarHeading = 0.5f;
    Run("expect(IsPlayerMovingBackwards(), false, 'along the track')");
}

TEST_F(NeighbourFunctions, HealthBarsSitOverCarsInViewAndOffScreenOtherwise)
{
    Current({});
    // Left and Right stand at 2 and -2, the same distance from the view's axis, so their bars must
    // lie evenly about the middle.
    CPPlayer* ahead = Car("Ahead", {0, 20, 0});
    CPPlayer* left = Car("Left", {2, 20, 0});
    CPPlayer* right = Car("Right", {-2, 20, 0});
    Car("Behind", {0, -20, 0});
    Object("Wall", {0, 20, 0});
    // Small boxes around the cars' centres.
    for (CPPlayer* car : {ahead, left, right})
    {
        car->CopyNodeTransform(CPBoundingBox({}, {0.01f, 0.01f, 0.01f}));
        car->SetPosition(car->GetPosition());
        car->UpdateTransforms();
    }
    // Damage of 25 leaves 75, and the bar's length is in proportion to that rest: 75 * 0.47001317
    // is about 35.25.
    ahead->damage = 25.0f;
    Camera();
    // The expected middle 320,240 belongs to a screen of 640 by 480, which is why the two mirrored
    // positions add up to 640. A car behind the view, nil and an object that is no car share one
    // answer: -100,-100 with length 0.
    Run(R"(
        local x, y, length = GetHelthBarCoord(Ahead)
        expect(math.abs(x - 320) < 0.5 and math.abs(y - 240) < 0.5, true,
               "straight ahead is the screen's middle")
        expect(math.abs(length - 75 * 0.47001317) < 1e-4, true, "length")
        local x2, y2, length2 = GetHelthBarCoord(Ahead)
        expect(x2 .. "," .. y2 .. "," .. length2, x .. "," .. y .. "," .. length, "repeatable")
        local left = GetHelthBarCoord(Left)
        local right = GetHelthBarCoord(Right)
        expect(left ~= right, true, "sideways")
        expect(math.abs(left + right - 640) < 1, true, "mirrored about the middle")
        expect(table.concat({GetHelthBarCoord(Behind)}, ","), "-100,-100,0", "behind")
        expect(table.concat({GetHelthBarCoord(nil)}, ","), "-100,-100,0", "nothing")
        expect(table.concat({GetHelthBarCoord(Wall)}, ","), "-100,-100,0", "no car")
    )");
    // A bigger box puts the bar at its upper left corner.
    ahead->CopyNodeTransform(CPBoundingBox({}, {1, 2, 0.5f}));
    ahead->SetPosition(ahead->GetPosition());
    ahead->UpdateTransforms();
    // With the larger box the corner moves clearly away from the centre, so both coordinates must
    // fall below 320 and 240 by more than 1.
    Run(R"(
        local x, y = GetHelthBarCoord(Ahead)
        expect(x < 319 and y < 239, true, "upper left")
    )");
}
