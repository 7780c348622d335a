/*
 * Moves objects between per-name free lists and one active list: Spawn takes a spare or clones the
 * prototype, and Return files the finished object again. The references do not free anything, so
 * deletion is explicit, in the destructor and when a prototype is replaced.
 */
#include "core/PObjectPool.h"

#include "core/PPoolObject.h"

#include <algorithm>
#include <unordered_set>

namespace
{
CPObjectPool* objectPool = nullptr;
}

CPObjectPool* GetObjectPool()
{
    return objectPool;
}

void SetObjectPool(CPObjectPool* pool)
{
    objectPool = pool;
}

CPObjectPool::~CPObjectPool()
{
    // A set, so that an object listed more than once is still deleted once.
    std::unordered_set<IPObject*> owned;
    for (const CPRef& object : active)
        owned.insert(object.Get());
    for (const auto& [name, list] : freeLists)
        for (const CPRef& object : list)
            owned.insert(object.Get());
    // Clearing releases through the held pointers, so it has to come before the deletes.
    active.clear();
    freeLists.clear();
    for (IPObject* object : owned)
        delete object;
}

void CPObjectPool::Spawn(const std::string& name, const plat::Vector3& start,
                         const plat::Vector3& direction, float value, CPRef owner,
                         float ownerSpeed)
{
    std::vector<CPRef>& list = freeLists[name];
    if (list.empty())
        return;

    CPRef object;
    // The front entry is the prototype and stays: a list of 3 gives up its last spare, a list of 1
    // is cloned from.
    if (list.size() >= 2)
    {
        object = list.back();
        list.pop_back();
    }
    else if (auto* prototype = dynamic_cast<IPPoolObject*>(list.front().Get()))
        object = prototype->ClonePooled();

    auto* pooled = dynamic_cast<IPPoolObject*>(object.Get());
    if (!pooled)
        return;
    pooled->SetRay(start, direction, value, owner, ownerSpeed);
    active.push_back(object);
}

void CPObjectPool::SetPrototype(const std::string& name, CPRef prototype)
{
    std::vector<CPRef>& list = freeLists[name];
    if (list.empty())
    {
        list.push_back(prototype);
        return;
    }
    IPObject* old = list.front().Get();
    list.front() = prototype;
    // The slot has let go of the old prototype by now; filing the same one again must not delete
    // it.
    if (old != prototype.Get())
        delete old;
}

void CPObjectPool::Return(const std::string& name, IPObject* object)
{
    auto found = std::find_if(active.begin(), active.end(),
                              [object](const CPRef& entry) { return entry.Get() == object; });
    if (found == active.end())
        return;
    CPRef kept = *found;
    active.erase(found);
    freeLists[name].push_back(kept);
}

const std::vector<CPRef>& CPObjectPool::GetFreeList(const std::string& name)
{
    return freeLists[name];
}
