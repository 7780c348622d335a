#pragma once

#include "core/PObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class IPProcess;

// The process list, in ascending priority; processes of equal priority run in the
// order they were added.
class CPTaskManager
{
  public:
    CPTaskManager() = default;
    ~CPTaskManager();
    CPTaskManager(const CPTaskManager&) = delete;
    CPTaskManager& operator=(const CPTaskManager&) = delete;

    // Starts the process and lists it by its current priority. Refuses null and a
    // process that is already running. A stopped process that is still listed is
    // moved rather than listed twice.
    bool AddTask(const CPRef& process);
    // Requests every listed process to stop; they stay listed until the next frame.
    void KillAll();

    // One frame: drops (and releases) stopped processes, updates the others in order.
    void RunFrame();
    // Told of every update's length in seconds while set; a driver's statistics use it. The
    // process is only named: an update may have ended it.
    using UpdateWatch = std::function<void(const IPProcess* process, double seconds)>;
    void SetUpdateWatch(UpdateWatch watch) { updateWatch = std::move(watch); }

    // The listed processes in the order they run.
    std::vector<IPProcess*> GetProcesses() const;
    size_t GetCount() const { return slots.size() - vacant; }
    bool IsListed(const IPProcess* process) const;

    void* GetMainWindow() const { return mainWindow; }
    void SetMainWindow(void* window) { mainWindow = window; }

  private:
    friend class IPProcess;
    // Called by a listed process that is being destroyed.
    void Forget(const IPProcess* process);

    // Plain slots, so inserting shifts memory instead of counting references up and down.
    struct Slot
    {
        int32_t priority;
        IPProcess* process; // counted while listed; null once dropped during a frame
    };

    void Unlist(size_t index);

    void* mainWindow = nullptr;
    UpdateWatch updateWatch;
    std::vector<Slot> slots;
    size_t vacant = 0;
    // Index of the slot being updated while a frame runs; processes added or dropped
    // from inside an update keep it pointing at the same slot.
    size_t walkIndex = 0;
    bool walking = false;
};

// The single task manager, set by the driver; null until then.
CPTaskManager* GetTaskManager();
void SetTaskManager(CPTaskManager* manager);
