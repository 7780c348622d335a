#include "platform/physics/AnimatedBody.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/RigidBody.h"
#include "tests/platform/physics/KitFixture.h"

#include <cstring>

namespace kittest
{
namespace
{

bool SameBits(const btVector3& a, const btVector3& b)
{
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

class SensorCasterTest : public KitTest
{
  protected:
    void SetUp() override
    {
        MakeSimulator();
        sim->SetCustomCollisionCallback(ground.Query());
    }

    AnimatedBody* Plate(const Vector3& position)
    {
        AnimatedBody* plate = sim->CreateAnimatedBody();
        plate->AddGeometry()->SetBoxSize(3, 3, 0.5f);
        plate->UpdateBoundingInfo();
        plate->SetPos(position);
        return plate;
    }

    // Casts from `from` to `to` for `self` with the caster and with Bullet's world test and
    // expects the same hit, bit for bit; answers whether there was one.
    bool ExpectSameHit(const Body& self, const btVector3& from, const btVector3& to)
    {
        BulletWorld& world = sim->World();
        btVector3 low = from;
        btVector3 high = from;
        low.setMin(to);
        high.setMax(to);
        world.Sensors().Gather(low, high, self);
        SensorRay cast(from, to, self);
        world.Sensors().Cast(from, to, self, cast);
        SensorRay bullet(from, to, self);
        world.Dynamics().rayTest(from, to, bullet);
        EXPECT_EQ(cast.m_collisionObject, bullet.m_collisionObject);
        EXPECT_EQ(std::memcmp(&cast.m_closestHitFraction, &bullet.m_closestHitFraction,
                              sizeof(btScalar)),
                  0);
        if (!bullet.hasHit())
            return false;
        EXPECT_TRUE(SameBits(cast.m_hitPointWorld, bullet.m_hitPointWorld));
        EXPECT_TRUE(SameBits(cast.m_hitNormalWorld, bullet.m_hitNormalWorld));
        return true;
    }

    FlatGround ground;
};

TEST_F(SensorCasterTest, PicksTheHitOfBulletsWorldRayTest)
{
    // Cars with sensors (each with its ground patch), crowded so that their patches and
    // boxes overlap; a stack of plates at one place, whose hits tie exactly; one body put
    // somewhere by hand after the step, its broadphase bounds left where it was.
    std::vector<RigidBody*> cars;
    for (int i = 0; i < 6; ++i)
    {
        RigidBody* car = Box({-6.0f + 2.5f * float(i), 0.3f * float(i), 1.0f}, {2, 4, 1});
        car->AddSensor()->SetLineSensor({0, 0, 0}, {0, 0, -2});
        cars.push_back(car);
    }
    for (int i = 0; i < 4; ++i)
        Plate({0, 8, 0.25f});
    RigidBody* moved = Box({10, 10, 1});
    Run(20);
    moved->SetPos({0, -8, 1});
    sim->World().Sensors().Sync(sim->Bodies());

    int hits = 0;
    for (RigidBody* self : cars)
        for (int x = -10; x <= 10; ++x)
            for (int y = -10; y <= 10; ++y)
            {
                const btVector3 from(float(x) * 0.73f, float(y) * 0.91f, 3.0f);
                hits += ExpectSameHit(*self, from, from + btVector3(0.1f, -0.05f, -4.0f));
                hits += ExpectSameHit(*self, from, from + btVector3(0, 0, -4.0f));
            }
    EXPECT_GT(hits, 0);
}

TEST_F(SensorCasterTest, TiedPlatesGiveBulletsFirstHit)
{
    RigidBody* car = Box({0, 0, 3}, {2, 4, 1});
    car->AddSensor()->SetLineSensor({0, 0, 0}, {0, 0, -4});
    std::vector<AnimatedBody*> plates;
    for (int i = 0; i < 7; ++i)
        plates.push_back(Plate({0, 0, 0.25f}));
    Run(2);
    sim->World().Sensors().Sync(sim->Bodies());
    const btVector3 from(0.2f, 0.1f, 2.0f);
    EXPECT_TRUE(ExpectSameHit(*car, from, from + btVector3(0, 0, -3.0f)));
}

TEST_F(SensorCasterTest, BodiesOutOfTheWorldAreNotHit)
{
    RigidBody* car = Box({0, 0, 3}, {2, 4, 1});
    car->AddSensor()->SetLineSensor({0, 0, 0}, {0, 0, -4});
    AnimatedBody* plate = Plate({0, 0, 0.25f});
    Run(1);
    EXPECT_EQ(car->GetSensor(0)->GetDetectBody(), plate);
    plate->Active(false);
    Run(1);
    EXPECT_EQ(car->GetSensor(0)->GetDetectBody(), nullptr);
    sim->World().Sensors().Sync(sim->Bodies());
    EXPECT_TRUE(ExpectSameHit(*car, {0, 0, 2}, {0, 0, -1}));
}

} // namespace
} // namespace kittest
