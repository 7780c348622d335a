/*
 * Finishing an item clears the queued flag on its material.
 */
#include "Render/PQueueItem.h"

#include "Render/PMaterial.h"

void CPQueueItem::Finish()
{
    if (auto* queued = dynamic_cast<CPMaterial*>(material.Get()))
        queued->queued = false;
}
