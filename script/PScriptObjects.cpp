/*
 * Keeps the handles of object trees made for scripts in one process-wide set and frees the trees
 * through it. AdoptMadeObject adds a handle, and TakeMadeObject removes it for both ways of
 * freeing: at the frame's end for a single release, or at once for whatever is left.
 */
#include "script/PScriptObjects.h"

#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "game/PDoomedObjects.h"

#include <algorithm>
#include <unordered_set>

namespace
{
std::unordered_set<uint64_t>& MadeHandles()
{
    // Never destroyed, like the live-object list its handles are looked up in.
    static auto* handles = new std::unordered_set<uint64_t>;
    return *handles;
}

// The made tree of the handle, forgotten; null when it has gone some other way.
CPGameObject* TakeMadeObject(uint64_t handle)
{
    // Erased whatever the lookup finds, so a tree that is already gone leaves no stale handle
    // behind.
    MadeHandles().erase(handle);
    return dynamic_cast<CPGameObject*>(CPObjectList::Global().FindByHandle(handle));
}
} // namespace

namespace script
{
void AdoptMadeObject(CPGameObject* root)
{
    // A zero handle is never stored, so the set holds only handles that can be looked up.
    if (const uint64_t handle = CPObjectList::Global().HandleOf(root))
        MadeHandles().insert(handle);
}

bool ReleaseMadeObject(IPObject* object)
{
    const uint64_t handle = CPObjectList::Global().HandleOf(object);
    // A second release of the same tree stops here, because the first one took its handle out of
    // the set.
    if (!MadeHandles().count(handle))
        return false;
    CPGameObject* root = TakeMadeObject(handle);
    // The doomed objects are collected from the root, so this has to come before the tree is
    // deleted.
    LetGoOfDoomedObjects(CollectDoomedObjects({root}));
    DeleteObjectTreeAtFrameEnd(root);
    return true;
}

void DeleteMadeObjects()
{
    // A copy, because TakeMadeObject erases from the set and would invalidate the iterator of a
    // loop running over it.
    const std::unordered_set<uint64_t> handles = MadeHandles();
    for (const uint64_t handle : handles)
        if (CPGameObject* root = TakeMadeObject(handle))
        {
            LetGoOfDoomedObjects(CollectDoomedObjects({root}));
            DeleteObjectTree(root);
        }
}

size_t CountMadeObjects()
{
    const CPObjectList& objects = CPObjectList::Global();
    // The set's size would count too many: a tree deleted some other way keeps its handle here
    // until it is taken.
    return static_cast<size_t>(std::count_if(MadeHandles().begin(), MadeHandles().end(),
                                             [&](uint64_t handle)
                                             { return objects.FindByHandle(handle) != nullptr; }));
}
} // namespace script
