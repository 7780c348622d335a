/*
 * Tests the computer drivers at three levels. The first tests feed single driver records and check
 * how inputs, the level's direction and its paths are stored. The next ones check how the manager
 * maps car indices to drivers and how stopping a level releases them. The last two put a physical
 * car on an oval and run a closed loop: the manager decides from the record, the physics moves the
 * car, and the new state goes back into the record for the next frame.
 */
#include "game/PAIManager.h"

#include "game/PLevel.h"
#include "game/PSpline.h"
#include "tests/game/CarFixture.h"
#include "tests/game/PathFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using cartest::Quaternion;
using cartest::Vector3;

constexpr float kPi = std::numbers::pi_v<float>;

// A car object with physics data of the given mass and nothing else.
struct Body
{
    explicit Body(float mass) : object("car")
    {
        auto* data = new CPPhysicData(&object); // the object owns its data
        data->mass = mass;
        object.SetPhysicData(CPRef(data));
    }
    CPGameObject object;
};
} // namespace

TEST(AIVehicle, InputsOfOneUpdate)
{
    struct Case
    {
        Vector3 forward;
        float speed;
        Vector3 heading;
    };
    // The heading is the forward vector flattened to the ground and normalised: (3, 4, 7) loses
    // its 7, has length 5 and becomes (0.6, 0.8, 0). A vertical or zero vector has no horizontal
    // direction and must give a zero heading, not a division by zero. The speed loses its sign, so
    // -7 is stored as 7.
    const Case cases[] = {
        {{3, 4, 7}, 12.5f, {0.6f, 0.8f, 0}},
        {{0, -2, 0}, -7.0f, {0, -1, 0}},
        {{0, 0, 1}, 3.0f, {0, 0, 0}},
        {{0, 0, 0}, 0.0f, {0, 0, 0}},
    };
    Body car(250.0f);
    car.object.SetPosition({1, 2, 3});
    CPPlayer participant;
    AI_Vehicle driver;
    EXPECT_EQ(driver.GetTypeName(), "AI_Vehicle");
    EXPECT_EQ(driver.GetByteSize(), 160);
    for (const Case& c : cases)
    {
        driver.SetInput(CPRef(&car.object), c.forward, c.speed, CPRef(&participant), -4, 9);
        EXPECT_NEAR(driver.heading.x, c.heading.x, 1e-6f);
        EXPECT_NEAR(driver.heading.y, c.heading.y, 1e-6f);
        EXPECT_EQ(driver.heading.z, 0.0f);
        EXPECT_EQ(driver.speed, std::fabs(c.speed));
        EXPECT_EQ(driver.mass, 250.0f);
        EXPECT_EQ(driver.position, (Vector3{1, 2, 3}));
        EXPECT_EQ(driver.target.Get(), &participant);
        EXPECT_EQ(driver.rangeMin, -4);
        EXPECT_EQ(driver.rangeMax, 9);
    }
    driver.ReleaseTarget();
    EXPECT_FALSE(driver.target.IsValid());
    // Releasing twice must be harmless, leaving the target empty.
    driver.ReleaseTarget();
    EXPECT_FALSE(driver.target.IsValid());
}

TEST(AIVehicle, ReversedLatchesFromTheLevel)
{
    Body car(1.0f);
    AI_Vehicle driver;
    // No level exists yet, so the flag keeps its initial 0.
    driver.SetInput(CPRef(&car.object), {1, 0, 0}, 1, CPRef(), 0, 0);
    EXPECT_EQ(driver.reversed, 0);
    // Constructing a level is enough for the driver to find it; nothing passes it to SetInput.
    CPLevel level;
    level.reversed = true;
    driver.SetInput(CPRef(&car.object), {1, 0, 0}, 1, CPRef(), 0, 0);
    EXPECT_EQ(driver.reversed, 1);
    level.reversed = false;
    // Clearing the level's flag does not clear the driver's: once set to 1 it stays there across
    // later inputs.
    driver.SetInput(CPRef(&car.object), {1, 0, 0}, 1, CPRef(), 0, 0);
    EXPECT_EQ(driver.reversed, 1);
}

TEST(AIVehicle, TargetSlotsTakeLinesAndEveryCallTakesThePaths)
{
    PathFiles files;
    CPLevel level;
    level.centerPath = files.Load(PathFiles::Rectangle(0, 0, 105, 63), true);
    level.leftPath = files.Load(PathFiles::Rectangle(0, -5, 105, 68), true, "left");
    CPLine* centre = level.centerPath->GetFirstLine();
    CPLine* left = level.leftPath->GetFirstLine();

    AI_Vehicle driver;
    driver.SetTarget(AI_Vehicle::kCentreSlot, centre);
    driver.SetTarget(AI_Vehicle::kLeftSlot, left);
    EXPECT_EQ(driver.pathLines[0], centre);
    EXPECT_EQ(driver.pathLines[1], nullptr);
    EXPECT_EQ(driver.pathLines[2], left);
    EXPECT_EQ(driver.centerPath, level.centerPath.get());
    EXPECT_EQ(driver.leftPath, level.leftPath.get());
    // The level has no right path at this point; the calls further down must pick it up once it
    // exists.
    EXPECT_EQ(driver.rightPath, nullptr);

    // Slots outside 0..2 store nothing but still refresh the paths.
    level.rightPath = files.Load(PathFiles::Rectangle(0, 5, 105, 58), true, "right");
    for (int32_t slot : {3, -1})
        driver.SetTarget(slot, left);
    EXPECT_EQ(driver.pathLines[0], centre);
    EXPECT_EQ(driver.pathLines[1], nullptr);
    EXPECT_EQ(driver.rightPath, level.rightPath.get());
}

TEST(AIManager, DriversByCarIndex)
{
    CPAIManager drivers;
    EXPECT_EQ(drivers.GetPriority(), 100);
    drivers.AddDrivers(2);
    // There are five opponents whatever the argument is, which sets only the traffic count.
    // Indices 0 to 4 are therefore opponents and traffic starts at 5, so index 6 is the second
    // traffic driver.
    ASSERT_EQ(drivers.GetOpponents().size(), 5u);
    ASSERT_EQ(drivers.GetTraffic().size(), 2u);
    EXPECT_EQ(drivers.GetDriver(0), drivers.GetOpponents()[0].get());
    EXPECT_EQ(drivers.GetDriver(4), drivers.GetOpponents()[4].get());
    EXPECT_EQ(drivers.GetDriver(5), drivers.GetTraffic()[0].get());
    EXPECT_EQ(drivers.GetDriver(6), drivers.GetTraffic()[1].get());
    // Indices without a driver are refused, not read past the arrays.
    Body car(5.0f);
    // With seven drivers, 7 is the first index past the end. StepCar and SetTarget must simply
    // return for such indices.
    for (int32_t index : {7, 1000, -1})
    {
        EXPECT_EQ(drivers.GetDriver(index), nullptr);
        drivers.StepCar(index, CPRef(&car.object), {1, 0, 0}, 1, CPRef(), 0, 0);
        drivers.SetTarget(index, 0, nullptr);
    }

    CPPlayer participant;
    // Index 5 reaches traffic driver 0, and the speed of -3 arrives as 3.
    drivers.StepCar(5, CPRef(&car.object), {0, 1, 0}, -3, CPRef(&participant), 1, 2);
    EXPECT_EQ(drivers.GetTraffic()[0]->speed, 3.0f);
    EXPECT_EQ(drivers.GetTraffic()[0]->target.Get(), &participant);

    drivers.ResetAll();
    EXPECT_TRUE(drivers.GetOpponents().empty());
    EXPECT_TRUE(drivers.GetTraffic().empty());
}

TEST(AIManager, LevelStopLetsGoOfTheDriversAndStopsTheManager)
{
    CPAIManager drivers;
    SetAIManager(&drivers);
    drivers.AddDrivers(1);
    drivers.Start();
    {
        // The level lives only in this block, so the checks below run after it has been both
        // stopped and destroyed.
        CPLevel level;
        level.Stop();
    }
    EXPECT_TRUE(drivers.GetOpponents().empty());
    EXPECT_TRUE(drivers.GetTraffic().empty());
    EXPECT_FALSE(drivers.IsRunning());
    // The global must not keep pointing at a manager that is local to this test.
    SetAIManager(nullptr);
}

namespace
{
// A computer car on an oval track over a wide flat ground, with the level, its centre path and
// the computer-driver manager; each frame does what the race update and the participant's
// update do for one computer car.
class ComputerDriverTest : public cartest::CarTest
{
  protected:
    void SetUp() override
    {
        cartest::CarTest::SetUp();
        // Ground from -140 to 140 both ways.
        wide = cartest::GroundMesh(56, 5.0f, -140.0f);
        world.BuildGroundGrid(wide.vertices.data(), int32_t(wide.vertices.size()),
                              wide.indices.data(), int32_t(wide.indices.size()),
                              plat::Matrix::Identity());
        world.Create();

        auto reader = files.Open({PathFiles::Oval()});
        level.centerPath = std::make_unique<CPSpline>();
        level.centerPath->Load(*reader);
        level.centerPath->SnapToGround();

        SetAIManager(&drivers);
        // No traffic is wanted, but the five opponents still exist, and driver 0 is the one that
        // gets the car.
        drivers.AddDrivers(0);
        drivers.enabled = 1;
        drivers.raceMode = 1;
        // Facing +x: the car's forward axis -y turned a quarter about z.
        const float s = std::sin(kPi / 4);
        car = BuildCar({-50, -35, 1.33f}, kSteadyCar, 20.0f);
        // A quaternion stores half the angle, so a quarter turn needs the sine and cosine of 45
        // degrees. Both are about 0.7071, which is why s serves for z and w.
        car->SetRotation({0, 0, s, s});
        car->rangeMin = 3;
        car->rangeMax = 8;
        Attach(car);
        drivers.SetTarget(0, AI_Vehicle::kCentreSlot, level.centerPath->GetFirstLine());
        // Only the physics runs here, for half a second. HandInputs then gives the driver the
        // settled state, so the first Frame has a record to decide from.
        Step(30); // settles on its wheels
        HandInputs();
    }

    void TearDown() override
    {
        // The drivers let go of the car before it goes.
        drivers.ResetAll();
        SetAIManager(nullptr);
        cartest::CarTest::TearDown();
    }

    // The race update's hand-over to the driver: the car's place, forward axis and speed.
    void HandInputs()
    {
        const auto transform = DataOf(car)->rigidBody->GetTransform();
        // The driver takes its position from the game object, while the simulation moves the rigid
        // body, so the position is copied across before StepCar.
        car->SetPosition(transform.pos);
        // rot[1] is the body's y axis in world space; it is negated because the car faces along
        // -y.
        const Vector3 forward = -transform.rot[1];
        drivers.StepCar(0, CPRef(car), forward, car->GetCarObject()->speed, CPRef(car),
                        car->rangeMin, car->rangeMax);
    }

    // One frame: the manager (priority 100) decides, the participant hands its controls to the
    // car, the physics world (400) steps, the race update (500) hands over the new inputs.
    void Frame()
    {
        FrameStep = 1.0f / 60.0f;
        ++FrameSerial;
        // The decision uses the inputs handed over at the end of the previous frame. Moving
        // HandInputs ahead of the physics step would leave the record one step behind the body.
        drivers.Update();
        world.SetCarInput(CPRef(car), car->throttle, car->steering);
        world.Update();
        HandInputs();
    }

    // Stiffer and more damped than the shared description, with springs of 300 against 140 and 150
    // and damping of 60 against 15, and with less friction. It goes with a mass of 20 where
    // BuildCar defaults to 10.
    static constexpr const char* kSteadyCar = R"(<physics>
      <geometry><wheels count="4" x="0.1" y="0" length="1.5" radius="0.5"/></geometry>
      <params><wheels spring1="300" spring2="300" damping="60"/>
        <friction front="40" back="80" slide="0.9"/><acceleration front="20" back="10"/></params>
    </physics>)";

    cartest::GroundMesh wide;
    PathFiles files;
    CPLevel level;
    CPAIManager drivers;
    CPPlayer* car = nullptr;
};
} // namespace

TEST_F(ComputerDriverTest, RecordHoldsTheCarsInputsAfterAFewFrames)
{
    for (int i = 0; i < 20; ++i)
        Frame();
    const AI_Vehicle& driver = *drivers.GetDriver(0);
    const auto transform = DataOf(car)->rigidBody->GetTransform();
    EXPECT_EQ(driver.mass, DataOf(car)->mass);
    // Exact comparison works because HandInputs is the last thing a frame does, so nothing has
    // moved the body since the record was filled.
    EXPECT_EQ(driver.position, transform.pos);
    EXPECT_NEAR(driver.heading.x, 1.0f, 0.05f);
    EXPECT_NEAR(plat::Vec3Length(driver.heading), 1.0f, 1e-5f);
    EXPECT_EQ(driver.speed, car->GetCarObject()->speed);
    EXPECT_GT(driver.speed, 1.0f) << "the driver has set off";
    EXPECT_EQ(driver.target.Get(), car);
    EXPECT_EQ(driver.rangeMin, 3);
    EXPECT_EQ(driver.rangeMax, 8);
    EXPECT_EQ(driver.centerPath, level.centerPath.get());
    // The centre-line cursor follows the car along the first straight.
    ASSERT_NE(driver.pathLines[0], nullptr);
    EXPECT_NEAR(driver.pathLines[0]->centre.y, -35.0f, 0.01f);
    EXPECT_LT(std::fabs(driver.pathLines[0]->centre.x - driver.position.x), 10.5f);
}

TEST_F(ComputerDriverTest, DrivesALapOfTheOvalByItself)
{
    const auto& lines = level.centerPath->GetLines();
    auto indexOf = [&lines](const CPLine* line)
    {
        // A linear search by address; -1 means the line is not part of this path, which the loop
        // below treats as a failure.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].get() == line)
                return int(i);
        return -1;
    };
    const int count = int(lines.size());
    int progress = 0;
    int last = indexOf(drivers.GetDriver(0)->pathLines[0]);
    float widest = 0.0f;
    int frames = 0;
    // Stops after a full lap or after 60 * 90 = 5400 frames, which is 90 seconds of simulated
    // time.
    for (; frames < 60 * 90 && progress < count; ++frames)
    {
        Frame();
        const AI_Vehicle& driver = *drivers.GetDriver(0);
        const int now = indexOf(driver.pathLines[0]);
        ASSERT_GE(now, 0);
        // Measures the move around the ring with wrap-around. With 40 lines, going from 39 to 1
        // gives (1 - 39 + 40) % 40 = 2. Going back from 5 to 4 gives 39, which is more than half
        // the ring and so becomes -1.
        int step = (now - last + count) % count;
        if (step > count / 2)
            step -= count; // back over a line (the ring's last line overlaps its first)
        // A jump of a quarter of the ring or more in one frame fails, so cutting across the middle
        // cannot pass as progress.
        ASSERT_LT(std::abs(step), count / 4) << "the car keeps to the ring, line by line";
        // Steps back are subtracted, so reaching count takes a net full lap.
        progress += step;
        last = now;
        // Starts above the limit of 8 checked at the end, so a search that left it unset would
        // fail the test.
        float side = 20.0f;
        // A local copy of the cursor, so the search here cannot move the driver's own.
        CPLine* line = driver.pathLines[0];
        level.centerPath->FindNearestLine(driver.position, side, 0, line);
        widest = std::max(widest, std::fabs(side));
    }
    // Tells a finished lap from a loop that ran out of frames.
    EXPECT_GE(progress, count) << "after " << frames << " frames";
    EXPECT_LT(widest, 8.0f) << "it stays on the track";
}
