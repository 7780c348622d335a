#pragma once

#include "core/PObject.h"

#include <cstdint>

class CPTaskManager;

// Base of everything the task manager runs. Start/Stop only flip the flags; the
// frame driver drops a process once it is stopped.
class IPProcess : public IPObject
{
  public:
    static constexpr int32_t kDefaultPriority = 5000;

    ~IPProcess() override;

    // Refuses a process that is still marked running.
    virtual bool Start();
    virtual void Suspend() {}
    // One step of the process's work.
    virtual int32_t Update() = 0;
    virtual void Resume() {}
    virtual void Stop();
    virtual int32_t GetStatus() const = 0;
    // A counted copy of the process; processes that cannot be copied answer null.
    virtual CPRef Clone() const { return CPRef(); }

    bool IsRunning() const { return running; }
    bool IsStopRequested() const { return stopRequested; }
    // Asks the process to end without taking its running flag: commands sent to it until
    // the driver drops it are still delivered.
    void RequestStop() { stopRequested = true; }
    int32_t GetPriority() const { return priority; }
    // Read only when the process is added to the task manager.
    void SetPriority(int32_t value) { priority = value; }

  private:
    friend class CPTaskManager;
    // Set by the task manager when it kills every process.
    void MarkKilled();

    bool running = false;
    bool stopRequested = false;
    int32_t priority = kDefaultPriority;
    CPTaskManager* listedIn = nullptr; // the task manager whose list holds the process
};
