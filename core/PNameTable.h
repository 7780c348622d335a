#pragma once

#include "core/PConfig.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Values filed under names and looked up by a view of the name, as scripts do many times a
// frame: one flat table of power-of-two size, at most half full, probed linearly from the
// Fibonacci-hashed slot of the name's hash; each slot keeps the full hash, so a name is only
// compared with entries of the same hash. The entries themselves live in a deque in filing
// order, so the addresses handed out stay valid while more names are filed. Names are only
// ever removed all at once (Clear).
template <class Value>
class CPNameTable
{
  public:
    using Entry = std::pair<const std::string, Value>;

    CPNameTable() { slots.resize(kFirstSize); }

    Value* Find(std::string_view name)
    {
        Entry* entry = slots[SlotOf(name, CPKeyHash{}(name))].entry;
        return entry ? &entry->second : nullptr;
    }
    const Value* Find(std::string_view name) const
    {
        return const_cast<CPNameTable*>(this)->Find(name);
    }

    // The value filed under the name; a name not filed yet is filed with a default value.
    Value& operator[](std::string_view name)
    {
        const uint64_t hash = CPKeyHash{}(name);
        Slot* slot = &slots[SlotOf(name, hash)];
        if (slot->entry)
            return slot->entry->second;
        if (2 * (entries.size() + 1) > slots.size())
        {
            Grow();
            slot = &slots[SlotOf(name, hash)];
        }
        Entry& entry = entries.emplace_back(std::string(name), Value());
        *slot = {hash, &entry};
        return entry.second;
    }

    void Clear()
    {
        slots.assign(kFirstSize, Slot());
        shift = kFirstShift;
        entries.clear();
    }

    size_t Size() const { return entries.size(); }
    // The entries in filing order.
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

  private:
    struct Slot
    {
        uint64_t hash = 0;
        Entry* entry = nullptr;
    };

    static constexpr size_t kFirstSize = 16;
    static constexpr unsigned kFirstShift = 60;
    static constexpr uint64_t kFibonacci = 0x9E3779B97F4A7C15ull;

    // The slot holding the name, or the empty slot where it would go.
    size_t SlotOf(std::string_view name, uint64_t hash) const
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = (hash * kFibonacci) >> shift;; i = (i + 1) & mask)
        {
            const Slot& slot = slots[i];
            if (!slot.entry || (slot.hash == hash && slot.entry->first == name))
                return i;
        }
    }

    void Grow()
    {
        std::vector<Slot> old(2 * slots.size());
        old.swap(slots);
        --shift;
        const size_t mask = slots.size() - 1;
        for (const Slot& moved : old)
        {
            if (!moved.entry)
                continue;
            size_t i = (moved.hash * kFibonacci) >> shift;
            while (slots[i].entry)
                i = (i + 1) & mask;
            slots[i] = moved;
        }
    }

    std::vector<Slot> slots;
    unsigned shift = kFirstShift;
    std::deque<Entry> entries;
};
