/*
 * Drives an object pool with a fake shot that logs each SetRay call, so a test can see which
 * object was launched and with what arguments. SetPrototype files an object under a name, Spawn
 * activates a spare or else a clone of the prototype, and Return moves an active object to the
 * free list of the name it is given. The log is one static shared by the tests, so each of them
 * clears it first.
 */
#include "core/PObjectPool.h"

#include "core/PPoolObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Spawned
{
    std::string tag;
    plat::Vector3 start;
    plat::Vector3 direction;
    float value;
    IPObject* owner;
    float ownerSpeed;
};

std::vector<Spawned>& Log()
{
    static std::vector<Spawned> log;
    return log;
}

struct FakeShot : IPObject, IPPoolObject
{
    explicit FakeShot(std::string tag) : tag(std::move(tag)) {}
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "FakeShot"; }

    CPRef ClonePooled() const override
    {
        // The suffix lets the log tell a clone from its prototype; with cloneable off, null stands
        // for a clone that failed.
        return cloneable ? new FakeShot(tag + "-clone") : nullptr;
    }
    void SetRay(const plat::Vector3& start, const plat::Vector3& direction, float value,
                CPRef owner, float ownerSpeed) override
    {
        Log().push_back({tag, start, direction, value, owner.Get(), ownerSpeed});
    }

    std::string tag;
    bool cloneable = true;
};

struct Owner : IPObject
{
    int32_t GetByteSize() const override { return 4; }
    std::string GetTypeName() const override { return "Owner"; }
};
} // namespace

TEST(CPObjectPool, SpawnsSparesLastFirstThenClonesThePrototype)
{
    Log().clear();
    Owner owner;
    {
        CPObjectPool pool;
        pool.SetPrototype("trasser11", new FakeShot("prototype"));
        pool.Return("trasser11", nullptr); // not active: ignored
        EXPECT_EQ(pool.GetFreeList("trasser11").size(), 1u);

        // Spares come back through the active list.
        pool.SetPrototype("spark", new FakeShot("spark"));
        // The list of "spark" holds just its prototype, so both spawns have to make clones.
        pool.Spawn("spark", {}, {}, 0, nullptr, 0);
        pool.Spawn("spark", {}, {}, 0, nullptr, 0);
        IPObject* first = pool.GetActive()[0].Get();
        IPObject* second = pool.GetActive()[1].Get();
        pool.Return("trasser11", first);
        pool.Return("trasser11", second);
        ASSERT_EQ(pool.GetFreeList("trasser11").size(), 3u);
        EXPECT_EQ(pool.GetActive().size(), 0u);
        Log().clear();

        // The free list now holds the prototype, first and second. Spares are taken from the back,
        // so the spawns give second, then first, and then a clone, because the prototype itself is
        // not handed out.
        for (int i = 0; i < 3; ++i)
            pool.Spawn("trasser11", {1, 2, 3}, {0, 1, 0}, 12.5f, &owner, 31.25f);
        EXPECT_EQ(pool.GetActive().size(), 3u);
        EXPECT_EQ(pool.GetActive()[0].Get(), second);
        EXPECT_EQ(pool.GetActive()[1].Get(), first);
        EXPECT_EQ(pool.GetFreeList("trasser11").size(), 1u) << "the prototype stays";

        ASSERT_EQ(Log().size(), 3u);
        EXPECT_EQ(Log()[2].tag, "prototype-clone");
        for (const Spawned& s : Log())
        {
            EXPECT_EQ(s.start, (plat::Vector3{1, 2, 3}));
            EXPECT_EQ(s.direction, (plat::Vector3{0, 1, 0}));
            EXPECT_EQ(s.value, 12.5f);
            EXPECT_EQ(s.owner, &owner);
            EXPECT_EQ(s.ownerSpeed, 31.25f);
        }
    } // the pool deletes what it holds; ASan reports anything left
}

TEST(CPObjectPool, UnknownNamesAndFailedClonesSpawnNothing)
{
    Log().clear();
    CPObjectPool pool;
    pool.Spawn("never_registered", {}, {}, -1.0f, nullptr, 0);
    EXPECT_TRUE(pool.GetFreeList("never_registered").empty()) << "an empty list is made";

    // The raw pointer is kept to switch cloning off; once filed, the object is the pool's to
    // delete.
    auto* stubborn = new FakeShot("stubborn");
    stubborn->cloneable = false;
    pool.SetPrototype("boom", stubborn);
    pool.Spawn("boom", {}, {}, -1.0f, nullptr, 0);
    EXPECT_TRUE(pool.GetActive().empty());
    EXPECT_TRUE(Log().empty());
}
