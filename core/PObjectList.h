#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class IPObject;

// Every live IPObject in order of construction, each with its handle: the serial number it
// was given when it was made. Objects leave the list when they are destroyed, so an address
// or a handle found here is safe to use. Handles are what scripts and command parameters
// hold: a serial is never given twice in a run, so a handle to a freed object stays dead
// even when the allocator hands its address to a new object. The checks are inline: every
// script call that takes an object makes one.
class CPObjectList
{
  public:
    // Above every 32-bit number, so a count or an index that a script mistakes for a handle
    // names no object, and far below 2^53, so a handle stays exact in a Lua number.
    static constexpr uint64_t kFirstHandle = uint64_t(1) << 32;

    static CPObjectList& Global();

    void Append(IPObject* object);
    void Remove(IPObject* object);
    bool Contains(const IPObject* object) const;
    // The live object's handle; 0 for null or an address that names no live object.
    uint64_t HandleOf(const IPObject* object) const;
    // The live object the handle was given to; null for 0, a freed object's or a forged one.
    IPObject* FindByHandle(uint64_t handle) const;
    // The live objects, oldest first.
    std::vector<IPObject*> Objects() const;

  private:
    // A flat table from a key to a value, 0 keys marking empty slots: searched slot after
    // slot from the key's home and never more than half full, so a search reads a cache line
    // or two. A removal moves later slots of the same run back into the gap, so a search may
    // stop at the first empty slot.
    class Index
    {
      public:
        void Insert(uint64_t key, uint64_t value);
        void Erase(uint64_t key);
        // The key's value, or 0 when it is not there.
        uint64_t Find(uint64_t key) const
        {
            const Slot& slot = slots[SlotOf(key)];
            return slot.key == key ? slot.value : 0;
        }
        // Visits every filled slot's key and value, in no order.
        template <class Visit> void ForEach(Visit visit) const
        {
            for (const Slot& slot : slots)
                if (slot.key)
                    visit(slot.key, slot.value);
        }
        size_t Size() const { return filled; }

      private:
        struct Slot
        {
            uint64_t key = 0;
            uint64_t value = 0;
        };

        // Fibonacci hashing: the product's top bits mix every bit of the key, the alignment
        // zeros at the bottom of an address included.
        size_t Home(uint64_t key) const
        {
            return size_t((key * 0x9E3779B97F4A7C15ull) >> homeShift);
        }
        // The slot holding the key, or the empty slot that ends its search.
        size_t SlotOf(uint64_t key) const
        {
            const size_t mask = slots.size() - 1;
            size_t i = Home(key);
            while (slots[i].key && slots[i].key != key)
                i = (i + 1) & mask;
            return i;
        }
        void Grow();

        static constexpr int kInitialSlotsLog2 = 10;
        std::vector<Slot> slots = std::vector<Slot>(size_t(1) << kInitialSlotsLog2);
        size_t filled = 0;
        // The table holds 2^(64 - homeShift) slots; a home is the top bits of a product.
        int homeShift = 64 - kInitialSlotsLog2;
    };

    static uint64_t Key(const IPObject* object) { return reinterpret_cast<uintptr_t>(object); }

    // Address to handle, for the engine's own checks and for handing objects out; handle to
    // address, for what comes back. Loading a level makes and deletes objects by the thousand.
    Index handlesByAddress;
    Index addressesByHandle;
    uint64_t nextHandle = kFirstHandle;
};

// Objects waiting to be deleted by DeleteAllPending.
std::list<IPObject*>& PendingObjects();
void DeleteAllPending();

// An object's handle as scripts and events see it: all its bits, in decimal; "0" for null.
std::string ObjectToText(const IPObject* object);
// The live object whose handle the text names, or null for anything else.
IPObject* TextToObject(const std::string& text);

inline CPObjectList& CPObjectList::Global()
{
    // Never destroyed: objects with static storage may still end after it.
    static CPObjectList* list = new CPObjectList;
    return *list;
}

inline bool CPObjectList::Contains(const IPObject* object) const
{
    return object && handlesByAddress.Find(Key(object)) != 0;
}

inline uint64_t CPObjectList::HandleOf(const IPObject* object) const
{
    return object ? handlesByAddress.Find(Key(object)) : 0;
}

inline IPObject* CPObjectList::FindByHandle(uint64_t handle) const
{
    return handle ? reinterpret_cast<IPObject*>(uintptr_t(addressesByHandle.Find(handle)))
                  : nullptr;
}

// The live object at the address, or null for a null, freed or forged address.
inline IPObject* FindLiveObject(const void* address)
{
    // Compare addresses only; the pointer is not dereferenced unless it is live.
    auto* candidate = static_cast<IPObject*>(const_cast<void*>(address));
    return CPObjectList::Global().Contains(candidate) ? candidate : nullptr;
}
