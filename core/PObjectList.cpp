#include "core/PObjectList.h"

#include "core/PObject.h"

#include <algorithm>
#include <charconv>

CPObjectList& CPObjectList::Global()
{
    // Never destroyed: objects with static storage may still end after it.
    static CPObjectList* list = new CPObjectList;
    return *list;
}

void CPObjectList::Append(IPObject* object)
{
    index[object] = constructed++;
}

void CPObjectList::Remove(IPObject* object)
{
    index.erase(object);
}

std::vector<IPObject*> CPObjectList::Objects() const
{
    std::vector<std::pair<uint64_t, IPObject*>> numbered;
    numbered.reserve(index.size());
    for (const auto& [object, number] : index)
        numbered.emplace_back(number, const_cast<IPObject*>(object));
    std::sort(numbered.begin(), numbered.end());
    std::vector<IPObject*> objects;
    objects.reserve(numbered.size());
    for (const auto& entry : numbered)
        objects.push_back(entry.second);
    return objects;
}

bool CPObjectList::Contains(const IPObject* object) const
{
    return index.count(object) != 0;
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

IPObject* FindLiveObject(const void* address)
{
    if (!address)
        return nullptr;
    // Compare addresses only; the pointer is not dereferenced unless it is live.
    auto* candidate = static_cast<IPObject*>(const_cast<void*>(address));
    return CPObjectList::Global().Contains(candidate) ? candidate : nullptr;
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
