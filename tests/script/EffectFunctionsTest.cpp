/*
 * Runs the Lua functions that start shots, explosions, the super weapon and bonuses, and checks
 * which effects appear and where. The pool's prototypes are recorders: the pool clones one by
 * name, and the clone's SetRay adds a line to the shared `spawned` list that the tests read.
 * Bonuses are random and seeded from the clock, so their test replaces the clock and works out the
 * same draws beforehand.
 */
#include "core/PObjectPool.h"
#include "core/PPoolObject.h"
#include "platform/clock/Clock.h"
#include "platform/random/Random.h"
#include "tests/script/RaceScriptFixture.h"

#include <string>
#include <vector>

namespace
{
using plat::Vector3;

// Holds the arguments of one SetRay call. `owner` is a bare pointer that keeps nothing alive, so
// it is fit for comparing only.
struct Spawned
{
    std::string name;
    Vector3 point;
    Vector3 direction;
    float value;
    IPObject* owner;
};

// The engine's millisecond clock reads `now` while this lives.
struct StoppedClock
{
    // `now` is held by reference: a change to the variable is seen at the next reading, and the
    // variable must outlive this object.
    explicit StoppedClock(const uint32_t& now)
    {
        plat::SetMillisecondSource([&now] { return now; });
    }
    // Taking the source away also drops the reference to `now`, which would otherwise dangle once
    // the test ends.
    ~StoppedClock() { plat::SetMillisecondSource({}); }
};

// A pooled effect that notes each start it is given.
struct EffectRecorder : IPObject, IPPoolObject
{
    EffectRecorder(std::string effectName, std::vector<Spawned>& log)
        : name(std::move(effectName)), started(log)
    {
    }
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "EffectRecorder"; }
    // The clone writes to the same list as its prototype, so the starts of all clones stand in one
    // list in the order they happened.
    CPRef ClonePooled() const override { return CPRef(new EffectRecorder(name, started)); }
    void SetRay(const Vector3& start, const Vector3& direction, float value, CPRef owner,
                float) override
    {
        started.push_back({name, start, direction, value, owner.Get()});
    }
    std::string name;
    std::vector<Spawned>& started;
};

struct EffectFunctions : RaceScriptTest
{
    void SetUp() override
    {
        RaceScriptTest::SetUp();
        // The pool is handed over by address. Only the five names added here can spawn; the tests
        // use other names to show that an unknown effect is passed over.
        SetObjectPool(&pool);
        for (const char* name : {"rocket", "boom", "super", "medkit", "ammo"})
            pool.SetPrototype(name, CPRef(new EffectRecorder(name, spawned)));
    }
    // The pool is a member of this fixture, so it is unhooked before it is destroyed.
    void TearDown() override
    {
        SetObjectPool(nullptr);
        RaceScriptTest::TearDown();
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Spawned& s : spawned)
            names.push_back(s.name);
        return names;
    }

    static void ExpectPoint(const Vector3& got, const Vector3& wanted)
    {
        EXPECT_NEAR(got.x, wanted.x, 1e-4);
        EXPECT_NEAR(got.y, wanted.y, 1e-4);
        EXPECT_NEAR(got.z, wanted.z, 1e-4);
    }

    // Declared before `pool`, and so destroyed after it, because the recorders in the pool refer
    // to this list.
    std::vector<Spawned> spawned;
    CPObjectPool pool;
    CPScriptProcess* menu = Listener("gamemenu");
};
} // namespace

TEST_F(EffectFunctions, ShotsStartInTheFrameObjectsSpace)
{
    CPGameObject* frame = Object("Frame", {10, 0, 0});
    frame->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, 1.5707964f));
    frame->UpdateTransforms();
    // Of the three calls only the first spawns: the second has no frame and the third names no
    // prototype. The three nines are ignored, as the zero direction below shows.
    Run("Shot('rocket', Frame, 1, 0, 0, 9, 9, 9) Shot('rocket', nil, 1, 2, 3) "
        "Shot('nothing', Frame, 0, 0, 0)");
    ASSERT_EQ(Names(), std::vector<std::string>{"rocket"});
    // A quarter turn about z carries +X to +Y, then the frame's position is added.
    ExpectPoint(spawned[0].point, {10, 1, 0});
    ExpectPoint(spawned[0].direction, {});
    EXPECT_EQ(spawned[0].value, -1.0f);
    EXPECT_EQ(spawned[0].owner, nullptr);

    level->stopped = true;
    Run("Shot('rocket', Frame, 1, 0, 0)");
    EXPECT_EQ(spawned.size(), 1u) << "nothing while the level stands";
    level.reset();
    Run("Shot('rocket', Frame, 1, 0, 0)");
    EXPECT_EQ(spawned.size(), 1u) << "nor without a level";
    // A nil frame is passed over quietly, but a nil name is a Lua error, here even with no level.
    EXPECT_NE(Fails("Shot(nil, Frame)").find("bad argument #1"), std::string::npos);
}

TEST_F(EffectFunctions, ExplosionsSpawnAtThePointWithTheirDirection)
{
    Run("Explosion('boom', 1, 2, 3) DirectionalExplosion('boom', 4, 5, 6, 0, 0, -1) "
        "Explosion('unknown', 0, 0, 0)");
    ASSERT_EQ(Names(), (std::vector<std::string>{"boom", "boom"}));
    ExpectPoint(spawned[0].point, {1, 2, 3});
    ExpectPoint(spawned[0].direction, {});
    ExpectPoint(spawned[1].point, {4, 5, 6});
    ExpectPoint(spawned[1].direction, {0, 0, -1});
    for (const char* call : {"Explosion({})", "DirectionalExplosion()"})
        EXPECT_NE(Fails(call).find("bad argument #1"), std::string::npos) << call;
}

TEST_F(EffectFunctions, TheSuperWeaponGoesOffAtThePlayersCarWhileAnyAreLeft)
{
    Current({3, 4, 1});
    // One is left for two calls, so the second must spawn nothing, leave the count at 0 and send
    // no command.
    data.currentSetup.superWeaponCount = 1;
    Run("SmartBomb() SmartBomb()");
    ASSERT_EQ(Names(), std::vector<std::string>{"super"});
    ExpectPoint(spawned[0].point, {3, 4, 1});
    ExpectPoint(spawned[0].direction, {});
    EXPECT_EQ(data.currentSetup.superWeaponCount, 0);
    EXPECT_EQ(Drain(menu), std::vector<std::string>{"update_game_interface:"});

    // Without a level there is no car to take the point from: the effect starts at the origin and
    // the count still goes down.
    level.reset();
    data.currentSetup.superWeaponCount = 2;
    Run("SmartBomb()");
    ExpectPoint(spawned.back().point, {});
    EXPECT_EQ(data.currentSetup.superWeaponCount, 1);
}

TEST_F(EffectFunctions, BonusesDropByTheSourcesChanceFromItsTable)
{
    // A row covers the draws from its first number up to, but not including, its second. In the
    // first table 49 gives a medkit, 50 an empty name and so no drop, and 70 ammo.
    data.bonusSources = {
        {100, {{"medkit", 0, 50}, {"", 50, 70}, {"ammo", 70, 100}}},
        {0, {{"medkit", 0, 100}}},
    };
    // Each drop reseeds the engine's generator from the millisecond clock and takes two
    // draws: the chance's, then the table's. A chance of 0 still drops on a first draw of 0;
    // the coefficient scales the chance.
    uint32_t now = 0;
    const StoppedClock clock(now);
    struct Case
    {
        size_t source;
        float coefficient;
    };
    int zeroDraws = 0;
    for (const Case c : {Case{0, 1.0f}, Case{1, 1.0f}, Case{0, 0.0f}, Case{0, 0.5f}})
        for (uint32_t seed = 0; seed < 300; ++seed)
        {
            // Repeats the draws in the order the script function makes them, the chance first.
            // Swapping these two lines would break every prediction.
            plat::SeedRandom(seed);
            const int32_t first = plat::Random() % 100;
            const int32_t second = plat::Random() % 100;
            // The product is cut to a whole number and a draw equal to it still drops. With 0.5 x
            // 100 the draws 0 to 50 pass, which is 51 in 100.
            const int32_t limit =
                int32_t(c.coefficient * float(data.bonusSources[c.source].dropChance));
            const char* wanted = first > limit   ? ""
                                 : c.source == 1 ? "medkit"
                                 : second < 50   ? "medkit"
                                 : second < 70   ? ""
                                                 : "ammo";
            zeroDraws += first == 0 ? 1 : 0;
            data.difficultyCoefficients[1] = c.coefficient;
            spawned.clear();
            now = seed;
            // Within one millisecond, every call draws the same two numbers.
            Run("SetBonus(5, 6, " + std::to_string(c.source) + ") SetBonus(5, 6, " +
                std::to_string(c.source) + ")");
            SCOPED_TRACE("source " + std::to_string(c.source) + " seed " + std::to_string(seed));
            const std::vector<std::string> drops =
                *wanted ? std::vector<std::string>{wanted, wanted} : std::vector<std::string>{};
            ASSERT_EQ(Names(), drops);
            if (*wanted)
            {
                // The bonus gets its own point as its direction too.
                ExpectPoint(spawned[0].point, {5, 6, 0});
                ExpectPoint(spawned[0].direction, {5, 6, 0});
            }
        }
    EXPECT_GT(zeroDraws, 0) << "the seeds reach the chance-0 drop";

    spawned.clear();
    // The one drop comes from the call without arguments, which reads as source 0 at the origin.
    // It rests on what the loop left behind, the clock at 299 and the coefficient at 0.5, so
    // changing the last case or the number of seeds can change it.
    Run("SetBonus(0, 0, 2) SetBonus(0, 0, -1) SetBonus(0, 0, 1e10) SetBonus()");
    EXPECT_EQ(spawned.size(), 1u) << "only source 0 exists of these";
}
