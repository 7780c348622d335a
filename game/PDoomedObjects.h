#pragma once

#include <unordered_set>
#include <vector>

class CPGameObject;
class IPObject;

// The objects of whole trees about to be deleted (a level's, or one a script has released).
// Whatever outlives those trees lets go of their objects first: a pointer kept past the
// deletion would reach freed memory at its next use.
using CPDoomedObjects = std::unordered_set<const IPObject*>;

// Every object of the trees: each root and everything below it.
CPDoomedObjects CollectDoomedObjects(const std::vector<CPGameObject*>& roots);
// Every holder outside the trees (the game data's bonus list) drops what it holds of them.
void LetGoOfDoomedObjects(const CPDoomedObjects& doomed);
// DeleteAllPending, after the holders have let go of the pending objects: a script may hand
// an object it has released to a holder again before the frame ends.
void DeletePendingObjects();
