/*
 * Keeps two flat tables in step, address to handle and handle to address, so a pointer or handle
 * can be checked against the live objects before use. Objects enter on construction and leave on
 * destruction. The text functions carry handles through strings, and a separate pending list holds
 * objects back until DeleteAllPending.
 */
#include "core/PObjectList.h"

#include "core/PObject.h"

#include <algorithm>
#include <charconv>
#include <utility>

void CPObjectList::Index::Grow()
{
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    // One less shift uses one more hash bit, 54 to 53 when 1024 slots become 2048, so each key's
    // home is computed anew.
    --homeShift;
    for (const Slot& slot : old)
        if (slot.key)
            slots[SlotOf(slot.key)] = slot;
}

void CPObjectList::Index::Insert(uint64_t key, uint64_t value)
{
    // With 1024 slots the 513th key makes the table grow; the slots left empty guarantee that a
    // search ends.
    if (2 * (filled + 1) > slots.size())
        Grow();
    Slot& slot = slots[SlotOf(key)];
    if (!slot.key)
        ++filled;
    slot = {key, value};
}

void CPObjectList::Index::Erase(uint64_t key)
{
    const size_t mask = slots.size() - 1;
    size_t gap = SlotOf(key);
    if (!slots[gap].key)
        return;
    // Each later slot of the run whose home does not lie between the gap and it moves
    // into the gap, which then moves on to that slot.
    for (size_t i = (gap + 1) & mask; slots[i].key; i = (i + 1) & mask)
    {
        const size_t home = Home(slots[i].key);
        // Distances wrap with the mask. With the gap at 6 and a slot at 7, home 5 gives 2 >= 1 and
        // moves, while home 7 gives 0 and stays: placed before its home, it would be missed by
        // searches.
        if (((i - home) & mask) >= ((i - gap) & mask))
        {
            slots[gap] = slots[i];
            gap = i;
        }
    }
    slots[gap] = {};
    --filled;
}

void CPObjectList::Append(IPObject* object)
{
    if (!object)
        return;
    const uint64_t handle = nextHandle++;
    // An address made twice without being removed keeps only its newest handle.
    addressesByHandle.Erase(handlesByAddress.Find(Key(object)));
    handlesByAddress.Insert(Key(object), handle);
    addressesByHandle.Insert(handle, Key(object));
}

void CPObjectList::Remove(IPObject* object)
{
    if (!object)
        return;
    const uint64_t handle = handlesByAddress.Find(Key(object));
    if (!handle)
        return;
    handlesByAddress.Erase(Key(object));
    addressesByHandle.Erase(handle);
}

std::vector<IPObject*> CPObjectList::Objects() const
{
    // Handles are given in the order of construction.
    std::vector<std::pair<uint64_t, uint64_t>> numbered;
    numbered.reserve(addressesByHandle.Size());
    addressesByHandle.ForEach([&numbered](uint64_t handle, uint64_t address)
                              { numbered.emplace_back(handle, address); });
    std::sort(numbered.begin(), numbered.end());
    std::vector<IPObject*> objects;
    objects.reserve(numbered.size());
    for (const auto& entry : numbered)
        objects.push_back(reinterpret_cast<IPObject*>(uintptr_t(entry.second)));
    return objects;
}

std::list<IPObject*>& PendingObjects()
{
    static std::list<IPObject*>* pending = new std::list<IPObject*>;
    return *pending;
}

void DeleteAllPending()
{
    std::list<IPObject*> doomed;
    // Objects queued by a destructor during the loop land in the emptied list, not the one being
    // walked, and wait for the next call.
    doomed.swap(PendingObjects());
    for (IPObject* object : doomed)
        delete object;
}

std::string ObjectToText(const IPObject* object)
{
    return std::to_string(CPObjectList::Global().HandleOf(object));
}

IPObject* TextToObject(const std::string& text)
{
    uint64_t handle = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    auto [end, error] = std::from_chars(first, last, handle);
    if (error != std::errc() || end == first)
        return nullptr;
    return CPObjectList::Global().FindByHandle(handle);
}
