/*
 * Keeps processes sorted by priority and updates them frame by frame. AddTask starts a process,
 * takes a reference and files it; the frame walk or the process's own destructor takes it out
 * through Unlist. Updates may change the list under the walk, so dropped slots are only emptied
 * until the walk ends, and insertions correct the walk's index.
 */
#include "core/PTaskManager.h"

#include "core/PProcess.h"

#include <algorithm>
#include <chrono>

namespace
{
CPTaskManager* currentTaskManager = nullptr;
}

CPTaskManager* GetTaskManager()
{
    return currentTaskManager;
}

void SetTaskManager(CPTaskManager* manager)
{
    currentTaskManager = manager;
}

CPTaskManager::~CPTaskManager()
{
    for (const Slot& slot : slots)
        if (slot.process)
        {
            // Cleared before the release, so a process destroyed by it does not call back into
            // Forget.
            slot.process->listedIn = nullptr;
            slot.process->Release();
        }
}

bool CPTaskManager::AddTask(const CPRef& ref)
{
    auto* process = ref.As<IPProcess>();
    if (!process || !process->Start())
        return false;

    if (process->listedIn)
        process->listedIn->Forget(process);

    const int32_t priority = process->GetPriority();
    // Lands after equal priorities: adding 20 to 10, 20, 20, 30 gives index 3.
    auto at =
        std::upper_bound(slots.begin(), slots.end(), priority,
                         [](int32_t value, const Slot& slot) { return value < slot.priority; });
    const size_t index = static_cast<size_t>(at - slots.begin());
    slots.insert(at, Slot{priority, process});
    // With slot 2 updating, an insertion at 1 or 2 moves it to 3; without this step it would be
    // updated twice. A process inserted there waits for the next frame, one inserted further on
    // still runs in this one.
    if (walking && index <= walkIndex)
        ++walkIndex;
    process->listedIn = this;
    process->AddRef();
    return true;
}

void CPTaskManager::Forget(const IPProcess* process)
{
    auto found = std::find_if(slots.begin(), slots.end(),
                              [process](const Slot& slot) { return slot.process == process; });
    if (found != slots.end())
        Unlist(static_cast<size_t>(found - slots.begin()));
}

void CPTaskManager::Unlist(size_t index)
{
    IPProcess* process = slots[index].process;
    process->listedIn = nullptr;
    process->Release();
    // While a frame walks the list the slot is only emptied; the walk removes it.
    if (walking)
    {
        slots[index].process = nullptr;
        ++vacant;
        return;
    }
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(index));
}

void CPTaskManager::KillAll()
{
    for (const Slot& slot : slots)
        if (slot.process)
            slot.process->MarkKilled();
}

void CPTaskManager::RunFrame()
{
    walking = true;
    // The size is read again each round because an update may add slots.
    for (walkIndex = 0; walkIndex < slots.size(); ++walkIndex)
    {
        IPProcess* process = slots[walkIndex].process;
        if (!process)
            continue;
        if (process->IsStopRequested() || !process->IsRunning())
        {
            Unlist(walkIndex);
            continue;
        }
        if (!updateWatch)
        {
            process->Update();
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        process->Update();
        updateWatch(process,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    walking = false;
    if (vacant != 0)
    {
        // Erased only now: closing gaps during the walk would shift unvisited slots below
        // walkIndex.
        std::erase_if(slots, [](const Slot& slot) { return slot.process == nullptr; });
        vacant = 0;
    }
}

std::vector<IPProcess*> CPTaskManager::GetProcesses() const
{
    std::vector<IPProcess*> order;
    order.reserve(GetCount());
    for (const Slot& slot : slots)
        if (slot.process)
            order.push_back(slot.process);
    return order;
}

bool CPTaskManager::IsListed(const IPProcess* process) const
{
    return process && std::any_of(slots.begin(), slots.end(),
                                  [process](const Slot& slot) { return slot.process == process; });
}
