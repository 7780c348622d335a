#pragma once

#include <cstdint>

// What every entry of the render queue shares: how often it was filed, and the one step the
// drawing pass takes when it is done with the entry.
class CPQueueNode
{
  public:
    CPQueueNode() = default;
    CPQueueNode(const CPQueueNode&) = default;
    CPQueueNode& operator=(const CPQueueNode&) = default;
    virtual ~CPQueueNode() = default;

    virtual void Finish() {}

    int32_t useCount = 0;
};
