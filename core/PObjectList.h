#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class IPObject;

// Every live IPObject in order of construction. Objects leave the list when they
// are destroyed, so an address found here is safe to use: this is how addresses
// that come back from scripts are checked. The checks are inline: every script call
// that takes an object makes one.
class CPObjectList
{
  public:
    static CPObjectList& Global();

    void Append(IPObject* object);
    void Remove(IPObject* object);
    bool Contains(const IPObject* object) const;
    // The live objects, oldest first.
    std::vector<IPObject*> Objects() const;

  private:
    // An object filed with its number in the order of construction; a null object marks
    // an empty slot.
    struct Slot
    {
        const IPObject* object = nullptr;
        uint64_t number = 0;
    };

    // Where the search for an object starts.
    size_t Home(const IPObject* object) const;
    // The slot holding the object, or the empty slot that ends its search.
    size_t Find(const IPObject* object) const;
    void Grow();

    // Every script call that takes an object asks here, and loading a level makes and
    // deletes objects by the thousand: one flat table, searched slot after slot from the
    // object's home and never more than half full, so a search reads a cache line or two.
    // A removal moves later slots of the same run back into the gap, so a search may stop
    // at the first empty slot.
    std::vector<Slot> slots = std::vector<Slot>(kInitialSlots);
    size_t filled = 0;
    // The table holds 2^(64 - homeShift) slots; a home is the top bits of a product.
    int homeShift = 64 - kInitialSlotsLog2;
    uint64_t constructed = 0;

    static constexpr int kInitialSlotsLog2 = 10;
    static constexpr size_t kInitialSlots = size_t(1) << kInitialSlotsLog2;
};

// Objects waiting to be deleted by DeleteAllPending.
std::list<IPObject*>& PendingObjects();
void DeleteAllPending();

// An object's address as scripts and events see it: all 64 bits, in decimal.
std::string ObjectToText(const IPObject* object);
// The live object whose address the text names, or null for anything else.
IPObject* TextToObject(const std::string& text);

inline CPObjectList& CPObjectList::Global()
{
    // Never destroyed: objects with static storage may still end after it.
    static CPObjectList* list = new CPObjectList;
    return *list;
}

inline size_t CPObjectList::Home(const IPObject* object) const
{
    // Fibonacci hashing: the product's top bits mix every bit of the address, the
    // alignment zeros at its bottom included.
    return size_t((reinterpret_cast<uintptr_t>(object) * 0x9E3779B97F4A7C15ull) >> homeShift);
}

inline size_t CPObjectList::Find(const IPObject* object) const
{
    const size_t mask = slots.size() - 1;
    size_t i = Home(object);
    while (slots[i].object && slots[i].object != object)
        i = (i + 1) & mask;
    return i;
}

inline bool CPObjectList::Contains(const IPObject* object) const
{
    return object && slots[Find(object)].object == object;
}

// The live object at the address, or null for a null, freed or forged address.
inline IPObject* FindLiveObject(const void* address)
{
    // Compare addresses only; the pointer is not dereferenced unless it is live.
    auto* candidate = static_cast<IPObject*>(const_cast<void*>(address));
    return CPObjectList::Global().Contains(candidate) ? candidate : nullptr;
}
