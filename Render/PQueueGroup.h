#pragma once

#include "Render/PQueueItem.h"
#include "Render/PQueueNode.h"
#include "core/PObject.h"

#include <cstdint>
#include <unordered_map>

// The items of a queue slot that are drawn together, under one object (their material).
class CPQueueGroup : public CPQueueNode
{
  public:
    CPRef object;
    std::unordered_map<int32_t, CPQueueItem> items;
};
