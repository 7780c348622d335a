#include "core/PProcess.h"

#include "core/PTaskManager.h"

IPProcess::~IPProcess()
{
    // A process freed while listed must not be updated afterwards.
    if (listedIn)
        listedIn->Forget(this);
}

bool IPProcess::Start()
{
    if (running)
        return false;
    stopRequested = false;
    running = true;
    return true;
}

void IPProcess::Stop()
{
    stopRequested = true;
    running = false;
}

void IPProcess::MarkKilled()
{
    // A killed process must be addable again, so it is no longer marked running.
    stopRequested = true;
    running = false;
}
