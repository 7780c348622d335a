/*
 * Collects objects that are about to go into a set and has the game data drop them before the
 * deletion.
 */
#include "game/PDoomedObjects.h"

#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "game/PGameData.h"

CPDoomedObjects CollectDoomedObjects(const std::vector<CPGameObject*>& roots)
{
    CPDoomedObjects doomed;
    std::vector<CPRef> tree;
    for (CPGameObject* root : roots)
    {
        if (!root)
            continue;
        root->CollectObjects(tree);
        for (const CPRef& object : tree)
            doomed.insert(object.Get());
        // Emptied between roots, so that one tree's objects are not inserted again with the next.
        tree.clear();
    }
    return doomed;
}

void LetGoOfDoomedObjects(const CPDoomedObjects& doomed)
{
    if (doomed.empty())
        return;
    if (CPGameData* data = GetGameData())
        data->ForgetBonuses(doomed);
}

void DeletePendingObjects()
{
    const std::list<IPObject*>& pending = PendingObjects();
    // Has to come before the deletion, as the set holds plain pointers to the pending objects.
    LetGoOfDoomedObjects(CPDoomedObjects(pending.begin(), pending.end()));
    DeleteAllPending();
}
