#include "core/PObjectList.h"

#include "core/PObject.h"

#include <algorithm>
#include <charconv>

void CPObjectList::Grow()
{
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    --homeShift;
    for (const Slot& slot : old)
        if (slot.object)
            slots[Find(slot.object)] = slot;
}

void CPObjectList::Append(IPObject* object)
{
    if (!object)
        return;
    if (2 * (filled + 1) > slots.size())
        Grow();
    Slot& slot = slots[Find(object)];
    if (!slot.object)
        ++filled;
    slot = {object, constructed++};
}

void CPObjectList::Remove(IPObject* object)
{
    if (!object)
        return;
    const size_t mask = slots.size() - 1;
    size_t gap = Find(object);
    if (!slots[gap].object)
        return;
    // Each later slot of the run whose home does not lie between the gap and it moves
    // into the gap, which then moves on to that slot.
    for (size_t i = (gap + 1) & mask; slots[i].object; i = (i + 1) & mask)
    {
        const size_t home = Home(slots[i].object);
        if (((i - home) & mask) >= ((i - gap) & mask))
        {
            slots[gap] = slots[i];
            gap = i;
        }
    }
    slots[gap] = {};
    --filled;
}

std::vector<IPObject*> CPObjectList::Objects() const
{
    std::vector<std::pair<uint64_t, IPObject*>> numbered;
    numbered.reserve(filled);
    for (const Slot& slot : slots)
        if (slot.object)
            numbered.emplace_back(slot.number, const_cast<IPObject*>(slot.object));
    std::sort(numbered.begin(), numbered.end());
    std::vector<IPObject*> objects;
    objects.reserve(numbered.size());
    for (const auto& entry : numbered)
        objects.push_back(entry.second);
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
    doomed.swap(PendingObjects());
    for (IPObject* object : doomed)
        delete object;
}

std::string ObjectToText(const IPObject* object)
{
    return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(object)));
}

IPObject* TextToObject(const std::string& text)
{
    long long value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
        return nullptr;
    return FindLiveObject(reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}
