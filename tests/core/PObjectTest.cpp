#include "core/PObject.h"
#include "core/PObjectList.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
struct Counted : IPObject
{
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "Counted"; }
};
} // namespace

TEST(IPObject, ReleaseSetsCountToZeroAndFreesNothing)
{
    Counted object;
    for (int i = 0; i < 5; ++i)
        object.AddRef();
    object.Release();
    EXPECT_EQ(object.GetRefCount(), 0);
    object.AddRef();
    EXPECT_EQ(object.GetRefCount(), 1);
}

TEST(CPRef, CopyAssignAndDestroyCountWithoutFreeing)
{
    Counted a, b;
    {
        CPRef first(&a);
        CPRef second(first);
        EXPECT_EQ(a.GetRefCount(), 2);
        second = &b;
        EXPECT_EQ(a.GetRefCount(), 0); // Release resets, it does not decrement
        EXPECT_EQ(b.GetRefCount(), 1);
        second = second; // self-assignment keeps the object held
        EXPECT_EQ(second.Get(), &b);
        CPRef empty;
        EXPECT_FALSE(empty.IsValid());
    }
    EXPECT_EQ(b.GetRefCount(), 0);
    EXPECT_TRUE(CPObjectList::Global().Contains(&a));
}

TEST(CPObjectList, HoldsLiveObjectsInConstructionOrder)
{
    auto first = std::make_unique<Counted>();
    auto second = std::make_unique<Counted>();
    const auto& objects = CPObjectList::Global().Objects();
    auto last = std::prev(objects.end());
    EXPECT_EQ(*last, second.get());
    EXPECT_EQ(*std::prev(last), first.get());
    // Kept as a number: only the address of the destroyed object is asked about.
    const volatile auto gone = reinterpret_cast<uintptr_t>(first.get());
    first.reset();
    EXPECT_FALSE(CPObjectList::Global().Contains(reinterpret_cast<const IPObject*>(gone)));
}

// Thousands of objects, so the table grows, runs of neighbours form and removals from the
// middle of runs move their neighbours back; after each round every live object is found,
// none of the freed ones, and the live ones keep their order of construction.
TEST(CPObjectList, FindsExactlyTheLiveObjectsThroughGrowthAndRemovals)
{
    std::vector<std::unique_ptr<Counted>> objects;
    for (int i = 0; i < 5000; ++i)
        objects.push_back(std::make_unique<Counted>());
    std::vector<const IPObject*> freed;
    std::vector<uint64_t> freedHandles;
    auto check = [&]
    {
        const CPObjectList& list = CPObjectList::Global();
        std::vector<IPObject*> expected;
        for (const auto& object : objects)
            if (object)
            {
                EXPECT_TRUE(list.Contains(object.get()));
                EXPECT_EQ(list.FindByHandle(list.HandleOf(object.get())), object.get());
                expected.push_back(object.get());
            }
        for (const IPObject* gone : freed)
            EXPECT_FALSE(list.Contains(gone));
        for (uint64_t gone : freedHandles)
            EXPECT_EQ(list.FindByHandle(gone), nullptr);
        const std::unordered_set<IPObject*> live(expected.begin(), expected.end());
        std::vector<IPObject*> listed;
        for (IPObject* object : CPObjectList::Global().Objects())
            if (live.count(object))
                listed.push_back(object);
        EXPECT_EQ(listed, expected);
    };
    check();
    for (size_t step : {3u, 2u, 7u})
    {
        for (size_t i = 0; i < objects.size(); i += step)
            if (objects[i])
            {
                freed.push_back(objects[i].get());
                freedHandles.push_back(CPObjectList::Global().HandleOf(objects[i].get()));
                objects[i].reset();
            }
        check();
    }
    EXPECT_FALSE(CPObjectList::Global().Contains(nullptr));
}

TEST(CPObjectList, DeleteAllPendingDeletesAndSkipsNull)
{
    PendingObjects().push_back(new Counted);
    PendingObjects().push_back(nullptr);
    DeleteAllPending();
    EXPECT_TRUE(PendingObjects().empty());
    DeleteAllPending();
    EXPECT_TRUE(PendingObjects().empty());
}

TEST(ObjectText, RoundTripsLiveObjectsOnlyWithAllBits)
{
    Counted object;
    const uint64_t handle = CPObjectList::Global().HandleOf(&object);
    std::string text = ObjectToText(&object);
    EXPECT_EQ(text, std::to_string(handle));
    EXPECT_EQ(TextToObject(text), &object);
    EXPECT_EQ(TextToObject(" \t" + text), &object);
    EXPECT_EQ(ObjectToText(nullptr), "0");
    EXPECT_EQ(TextToObject("0"), nullptr);
    EXPECT_EQ(TextToObject("not a number"), nullptr);
    EXPECT_EQ(TextToObject("-" + text), nullptr);
    // A handle above 4 GiB, of no object yet.
    EXPECT_EQ(TextToObject(std::to_string(handle + 1000000)), nullptr);
    // Neither the object's address nor the low 32 bits of its handle name it.
    EXPECT_EQ(TextToObject(std::to_string(reinterpret_cast<uintptr_t>(&object))), nullptr);
    EXPECT_GT(handle, 0xffffffffu);
    EXPECT_EQ(TextToObject(std::to_string(static_cast<uint32_t>(handle))), nullptr);
}

// Handles are serials of the run: an object made where a freed one stood gets a new one.
TEST(CPObjectList, HandlesAreNeverGivenTwice)
{
    alignas(Counted) unsigned char storage[sizeof(Counted)];
    auto* first = new (storage) Counted;
    const uint64_t firstHandle = CPObjectList::Global().HandleOf(first);
    first->~Counted();
    EXPECT_EQ(CPObjectList::Global().FindByHandle(firstHandle), nullptr);
    EXPECT_EQ(CPObjectList::Global().HandleOf(first), 0u) << "the address is free";
    auto* second = new (storage) Counted;
    const uint64_t secondHandle = CPObjectList::Global().HandleOf(second);
    EXPECT_GT(secondHandle, firstHandle);
    EXPECT_EQ(CPObjectList::Global().FindByHandle(firstHandle), nullptr);
    EXPECT_EQ(CPObjectList::Global().FindByHandle(secondHandle), second);
    second->~Counted();
}
