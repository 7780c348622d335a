#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Vector.h"

#include <string>
#include <unordered_map>
#include <vector>

// Recycles short-lived objects by name. Each name's free list holds the prototype
// first and spare objects after it. The pool owns every object it holds and deletes
// them when it ends.
class CPObjectPool
{
  public:
    CPObjectPool() = default;
    ~CPObjectPool();
    CPObjectPool(const CPObjectPool&) = delete;
    CPObjectPool& operator=(const CPObjectPool&) = delete;

    // Takes the last spare of the name, or a clone of its prototype when no spare is
    // left, sets it up with the caller's values and lists it as active. A name without
    // a prototype spawns nothing.
    void Spawn(const std::string& name, const plat::Vector3& start, const plat::Vector3& direction,
               float value, CPRef owner, float ownerSpeed);

    // Registers the prototype of a name (replacing an earlier one, which is deleted).
    void SetPrototype(const std::string& name, CPRef prototype);
    // Takes a finished object off the active list and puts it at the end of the name's
    // free list, ready for the next spawn.
    void Return(const std::string& name, IPObject* object);

    const std::vector<CPRef>& GetActive() const { return active; }
    // The prototype and spares of a name; empty for a name never asked for.
    const std::vector<CPRef>& GetFreeList(const std::string& name);

  private:
    std::vector<CPRef> active;
    std::unordered_map<std::string, std::vector<CPRef>> freeLists;
};

CPObjectPool* GetObjectPool();
void SetObjectPool(CPObjectPool* pool);
