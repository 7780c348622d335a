/*
 * Holds the one clock pointer and feeds the driver's step into the frame and total time.
 */
#include "core/PGlobalTimer.h"

#include "core/PTime.h"

namespace
{
CPGlobalTimer* currentGlobalTimer = nullptr;
}

CPGlobalTimer* GetGlobalTimer()
{
    return currentGlobalTimer;
}

void SetGlobalTimer(CPGlobalTimer* timer)
{
    currentGlobalTimer = timer;
}

void CPGlobalTimer::Advance(double step) const
{
    // Tested once, so both times agree within a frame.
    const bool running = IsRunning() && !IsStopRequested();
    FrameStep = running ? static_cast<float>(step) : 0.0f;
    if (running)
        TotalTime += step;
}
