#pragma once

#include "core/PProcess.h"

#include <string>

// The game clock. While it runs, the driver's step for each frame becomes the frame step and
// is added to the total time; once stopped (scripts pause the game with it, and ending every
// task stops it too) the frame step stays 0 and the total time stands still until it is
// added to the task manager again.
class CPGlobalTimer : public IPProcess
{
  public:
    // The clock moves in Advance, before the processes run; its place in the task list only
    // says whether it runs.
    int32_t Update() override { return 0; }
    int32_t GetStatus() const override { return 0; }
    int32_t GetByteSize() const override { return 20; }
    std::string GetTypeName() const override { return "CPGlobalTimer"; }

    // Called by the driver once per frame before the processes run.
    void Advance(double step) const;
};

// The single game clock, set by the driver; null until then.
CPGlobalTimer* GetGlobalTimer();
void SetGlobalTimer(CPGlobalTimer* timer);
