#pragma once

#include "core/PGameObject.h"
#include "core/PObject.h"

// The pointer that leads the player to the next checkpoint: a target and a two-part figure
// whose parts are shown while there is a target.
class CPCheckpointPointer : public IPObject
{
  public:
    int32_t GetByteSize() const override { return 40; }
    std::string GetTypeName() const override { return "CPCheckpointPointer"; }

    // With a target both parts show and the first is the shown one; without, none is shown
    // and the second part hides.
    void Aim(CPRef newTarget);

    CPRef target;
    CPGameObject* firstPart = nullptr; // scene objects the level owns
    CPGameObject* secondPart = nullptr;
    CPRef shownPart;
};
