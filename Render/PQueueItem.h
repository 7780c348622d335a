#pragma once

#include "Render/PQueueNode.h"
#include "core/PObject.h"

// One drawable of a queue group and the material it is drawn with in that group's pass.
class CPQueueItem : public CPQueueNode
{
  public:
    // The material is no longer queued: it may be filed again next frame.
    void Finish() override;

    CPRef object;
    CPRef material;
};
