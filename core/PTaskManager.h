#pragma once

#include "core/PObject.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class IPProcess;

// The process list, in ascending priority; processes of equal priority run in the
// order they were added.
class CPTaskManager
{
  public:
    CPTaskManager() = default;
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

    // The listed processes in the order they run.
    std::vector<IPProcess*> GetProcesses() const;
    size_t GetCount() const { return listedCount; }
    bool IsListed(const IPProcess* process) const { return where.count(process) != 0; }

    void* GetMainWindow() const { return mainWindow; }
    void SetMainWindow(void* window) { mainWindow = window; }

  private:
    using List = std::multimap<int32_t, CPRef>;

    void Unlist(List::iterator entry);

    void* mainWindow = nullptr;
    // multimap inserts equal keys after the ones already there, which is the list order.
    List processes;
    std::unordered_map<const IPProcess*, List::iterator> where;
    size_t listedCount = 0;
    bool walking = false;
};

// The single task manager, set by the driver; null until then.
CPTaskManager* GetTaskManager();
void SetTaskManager(CPTaskManager* manager);
