#pragma once

#include <cstddef>
#include <cstdint>

class CPGameObject;
class IPObject;

// The object trees that script functions make for scripts (Clone, LoadRenderObject,
// StartLighting) belong to the scripts. One a script releases is freed at the end of the
// frame, so a script that makes and releases objects in a loop runs in steady memory; the end
// of the run frees the ones never released. They are kept by handle: a tree deleted some
// other way is simply no longer found.
namespace script
{
void AdoptMadeObject(CPGameObject* root);
// When the object is a made tree the scripts still hold: what outlives it lets go of it now,
// the tree is freed at the frame's end (DeleteAllPending), and the answer is true.
bool ReleaseMadeObject(IPObject* object);
// Frees every made tree still alive.
void DeleteMadeObjects();
// How many made trees are still alive.
size_t CountMadeObjects();
} // namespace script
