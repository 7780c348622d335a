#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Math.h"

// A ray carried through a pick. The counted members are released when the query goes away.
struct CPRayQuery
{
    CPRef excluded;         // skipped together with its subtree
    CPRef hitObject;        // set by a hit
    CPRef hitRoot;          // root of hitObject
    plat::Vector3 hitPoint; // written by the level's traces, not by the pick itself
    float distance = 0.0f;  // in: length of the ray; out: distance of the nearest hit
    plat::Plane hitPlane;   // plane of the face hit
    plat::Vector3 start;
    plat::Vector3 direction; // unit length: distances are measured in its units
};
