/*
 * Feeds hand-built contacts to OnBodyCollision and checks what comes out: dents on each car, spark
 * effects, the slam sound and the participants' collided flags. Sparks draw on a budget that lasts
 * one frame, so a test moves the frame on with NextFrame before it sends contacts or spends
 * sparks. The last test lets the physics simulator produce the contacts itself.
 */
#include "CarFixture.h"

#include "Sound/NSound.h"
#include "game/PCollision.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using cartest::CarTest;
using plat::Vector3;
namespace kit = plat::physics;

class PCollisionTest : public CarTest
{
  protected:
    void SetUp() override
    {
        CarTest::SetUp();
        sounds.RegisterSound("slam",
                             dynamic_cast<CNSound*>(soundLoader.Load("slam.wav", 0, false).Get()));
    }

    CNSound* Slam() { return dynamic_cast<CNSound*>(sounds.GetSound("slam").Get()); }

    size_t Sparks() const { return size_t(std::count(emitted.begin(), emitted.end(), "iskra")); }

    // A null b stands for the world: body B stays null and its contact point stays at the origin.
    // Side A gets material 1, which a test overwrites when it needs another.
    kit::CollisionInfo Contact(CPGameObject* a, CPGameObject* b, int32_t materialB,
                               const Vector3& relative, const Vector3& normal = {1, 0, 0})
    {
        kit::CollisionInfo info;
        info.bodyA = DataOf(a)->rigidBody;
        info.bodyB = b ? static_cast<kit::Body*>(DataOf(b)->rigidBody) : nullptr;
        info.materialIdA = 1;
        info.materialIdB = materialB;
        // The points lie 2 units out along y, so a dent directed from the contact towards the car
        // is +y for a and -y for b.
        info.worldContactPointA = a->GetPosition() + Vector3{0, -2, 0};
        info.worldContactPointB = b ? b->GetPosition() + Vector3{0, 2, 0} : Vector3{};
        info.relativeSpeed = relative;
        info.collisionNormal = normal;
        return info;
    }

    // The new serial is what starts a frame; the step alone would leave the spark budget spent.
    void NextFrame(float step)
    {
        FrameStep = step;
        ++FrameSerial;
    }
};

TEST_F(PCollisionTest, CarAgainstWorldDentsSparksAndSlamsForThePlayer)
{
    CPPlayer* player = BuildCar({0, 0, 1.33f});
    // This and the 1 given to Attach mark the player's car; the car-to-car test leaves both out
    // and gets no slam.
    player->levelPlayer = 1;
    Attach(player, 1);
    NextFrame(1.0f / 60.0f);

    // Relative speed 25 with 25 particle systems: amount 0.2 and 25 x 0.2 x 0.5 = 2 sparks.
    OnBodyCollision(Contact(player, nullptr, 0, {0, 25, 0}));
    ASSERT_EQ(DentsOf(player)->dents.size(), 1u);
    const cartest::DentRecorder::Dent& dent = DentsOf(player)->dents[0];
    EXPECT_NEAR(dent.amount, 0.2f, 1e-6f);
    EXPECT_NEAR(dent.direction.y, 1.0f, 1e-6f); // from the contact towards the car
    EXPECT_EQ(Sparks(), 2u);
    EXPECT_EQ(player->collided, 1);
    EXPECT_TRUE(Slam()->IsPlaying());

    // A slam that still plays is not restarted.
    Slam()->GetBuffer()->SetCurrentPosition(40);
    OnBodyCollision(Contact(player, nullptr, 0, {0, 25, 0}));
    uint32_t play = 0;
    Slam()->GetBuffer()->GetCurrentPosition(&play);
    EXPECT_EQ(play, 40u);

    // Resting on level ground dents but is no impact for the participant.
    player->collided = 0;
    OnBodyCollision(Contact(player, nullptr, 0, {0, 0, 1}, {0, 0, 1}));
    EXPECT_EQ(player->collided, 0);
    // Two hits from the side plus this resting contact make three.
    EXPECT_EQ(DentsOf(player)->dents.size(), 3u);
}

TEST_F(PCollisionTest, CarAgainstCarSparksAtMostOnceAFrame)
{
    CPPlayer* a = BuildCar({0, 0, 1.33f});
    CPPlayer* b = BuildCar({0, 4, 1.33f});
    Attach(a);
    Attach(b);
    DataOf(a)->rigidBody->SetVelocity({0, 10, 0});

    NextFrame(0.05f); // the impact timer passes 0.038 with this frame
    OnBodyCollision(Contact(a, b, 1, {0, 10, 0}));
    OnBodyCollision(Contact(a, b, 1, {0, 10, 0}));
    EXPECT_EQ(DentsOf(a)->dents.size(), 2u);
    EXPECT_EQ(DentsOf(b)->dents.size(), 2u);
    EXPECT_NEAR(DentsOf(b)->dents[0].amount, 0.8f, 1e-5f);
    EXPECT_NEAR(DentsOf(b)->dents[0].direction.y, -1.0f, 1e-6f);
    // One contact's burst. A second burst in this frame could still have drawn on the 15 left of
    // the budget of 40.
    EXPECT_EQ(Sparks(), 25u);
    EXPECT_EQ(a->collided + b->collided, 2);
    EXPECT_FLOAT_EQ(GetImpactTimer(), 0.0f);
    // Neither car is the player's: no slam.
    EXPECT_FALSE(Slam()->IsPlaying());
}

TEST_F(PCollisionTest, ContactsOfOtherKindsAreIgnored)
{
    CPPlayer* car = BuildCar({0, 0, 1.33f});
    Attach(car);
    // An object of material 1 that is no car, and a body whose object has gone.
    CPPlayer* notACar = BuildCar({10, 0, 1.33f});
    world.AttachObject(CPRef(notACar), 1, 1);
    CPPlayer* gone = BuildCar({20, 0, 1.33f});
    Attach(gone);
    // Built while the car still exists, because Contact reads its body and position; the car was
    // built last, so pop_back drops this one.
    kit::CollisionInfo stale = Contact(gone, nullptr, 0, {0, 30, 0});
    players.pop_back();

    // The speed of 30 is above the 25 that dents and sparks against the world, so the contacts
    // below are refused for their kind and not for being weak.
    NextFrame(0.05f);
    OnBodyCollision(stale);
    OnBodyCollision(Contact(notACar, nullptr, 0, {0, 30, 0}));
    OnBodyCollision(Contact(car, notACar, 1, {0, 30, 0}));
    OnBodyCollision(Contact(car, nullptr, 5, {0, 30, 0}));
    kit::CollisionInfo worldFirst = Contact(car, nullptr, 0, {0, 30, 0});
    worldFirst.materialIdA = 0;
    OnBodyCollision(worldFirst);
    EXPECT_TRUE(DentsOf(car)->dents.empty());
    EXPECT_TRUE(DentsOf(notACar)->dents.empty());
    EXPECT_TRUE(emitted.empty());
}

TEST_F(PCollisionTest, SparksShareAPerFrameBudget)
{
    const struct
    {
        int32_t spent, asked, spawned;
    } cases[] = {{38, 5, 2}, {40, 5, 0}, {0, 0, 0}, {0, -3, 0}, {10, 5, 5}};
    for (const auto& c : cases)
    {
        // Each case needs a fresh frame, or the sparks spent by the one before would count against
        // it.
        NextFrame(1.0f / 60.0f);
        emitted.clear();
        // With 38 of 40 already spent, a request for 5 is cut to 2.
        CPEffectBudget::Take(c.spent);
        SpawnSparks({1, 2, 3}, {0, 0, 10}, c.asked);
        EXPECT_EQ(Sparks(), size_t(c.spawned)) << c.spent << " " << c.asked;
    }
    // The next frame has the whole budget again.
    NextFrame(1.0f / 60.0f);
    // The last case used 10 + 5, so a budget carried over would show 25 here.
    EXPECT_EQ(CPEffectBudget::Left(), CPEffectBudget::kPerFrame);
}

TEST_F(PCollisionTest, CarsCrashingInTheSimulatorDentEachOther)
{
    CPPlayer* a = BuildCar({0, 0, 1.33f});
    CPPlayer* b = BuildCar({0, 8, 1.33f});
    Attach(a);
    Attach(b);
    // Lets both cars settle on their springs before b is driven at a along -y.
    Step(30);
    DataOf(b)->rigidBody->SetVelocity({0, -15, 0});
    Step(60);
    EXPECT_FALSE(DentsOf(a)->dents.empty());
    EXPECT_FALSE(DentsOf(b)->dents.empty());
    EXPECT_EQ(a->collided, 1);
}
} // namespace
