/*
 * Stores the target, then brings shownPart and the parts' visibility in line with it, passing over
 * null parts.
 */
#include "game/PCheckpointPointer.h"

void CPCheckpointPointer::Aim(CPRef newTarget)
{
    target = newTarget;
    if (target.Get())
    {
        if (firstPart)
            firstPart->SetVisible(true);
        if (secondPart)
            secondPart->SetVisible(true);
        shownPart = firstPart;
        return;
    }
    shownPart = nullptr;
    if (secondPart)
        secondPart->SetVisible(false);
}
