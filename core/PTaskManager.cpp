#include "core/PTaskManager.h"

#include "core/PProcess.h"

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

bool CPTaskManager::AddTask(const CPRef& ref)
{
    auto* process = ref.As<IPProcess>();
    if (!process || !process->Start())
        return false;

    auto old = where.find(process);
    if (old != where.end())
        Unlist(old->second);

    where[process] = processes.emplace(process->GetPriority(), ref);
    ++listedCount;
    return true;
}

void CPTaskManager::Unlist(List::iterator entry)
{
    where.erase(entry->second.As<IPProcess>());
    --listedCount;
    // While a frame walks the list the entry is only emptied; the walk erases it.
    if (walking)
        entry->second = nullptr;
    else
        processes.erase(entry);
}

void CPTaskManager::KillAll()
{
    for (auto& [priority, ref] : processes)
        if (auto* process = ref.As<IPProcess>())
            process->MarkKilled();
}

void CPTaskManager::RunFrame()
{
    walking = true;
    for (auto entry = processes.begin(); entry != processes.end();)
    {
        auto* process = entry->second.As<IPProcess>();
        if (process && (process->IsStopRequested() || !process->IsRunning()))
        {
            Unlist(entry);
            process = nullptr;
        }
        if (!process)
        {
            entry = processes.erase(entry);
            continue;
        }
        process->Update();
        ++entry;
    }
    walking = false;
}

std::vector<IPProcess*> CPTaskManager::GetProcesses() const
{
    std::vector<IPProcess*> order;
    order.reserve(listedCount);
    for (const auto& [priority, ref] : processes)
        if (ref.IsValid())
            order.push_back(ref.As<IPProcess>());
    return order;
}
