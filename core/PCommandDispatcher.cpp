#include "core/PCommandDispatcher.h"

#include "core/PCommandReceiver.h"

#include <algorithm>
#include <utility>

namespace
{
CPCommandDispatcher* currentDispatcher = nullptr;

CPCommandEntry MakeEntry(const std::string& command, const std::string& params)
{
    return CPCommandEntry{command, SplitCommandParameters(params)};
}

void Deliver(CPCommandReceiver* receiver, CPCommandEntry entry)
{
    // A stopped receiver gets nothing, and nothing is kept for it.
    if (receiver && receiver->IsRunning())
        receiver->PushCommand(std::move(entry));
}
} // namespace

CPCommandDispatcher* GetCommandDispatcher()
{
    return currentDispatcher;
}

void SetCommandDispatcher(CPCommandDispatcher* dispatcher)
{
    currentDispatcher = dispatcher;
}

void PostByName(const std::string& name, const std::string& command, const std::string& params)
{
    if (currentDispatcher)
        currentDispatcher->SendByName(name, command, params);
}

void CPCommandDispatcher::SendByName(const std::string& name, const std::string& command,
                                     const std::string& params)
{
    auto found = byName.find(name);
    if (found == byName.end())
        return;
    Deliver(found->second.As<CPCommandReceiver>(), MakeEntry(command, params));
}

void CPCommandDispatcher::SendByCategory(const std::string& category, const std::string& command,
                                         const std::string& params)
{
    auto found = byCategory.find(category);
    if (found == byCategory.end())
        return;
    CPCommandEntry entry = MakeEntry(command, params);
    const std::vector<CPRef>& receivers = found->second;
    // Every receiver but the last gets a copy; the last one takes the entry itself.
    for (size_t i = 0; i + 1 < receivers.size(); ++i)
        Deliver(receivers[i].As<CPCommandReceiver>(), entry);
    if (!receivers.empty())
        Deliver(receivers.back().As<CPCommandReceiver>(), std::move(entry));
}

void CPCommandDispatcher::SendToObject(CPRef receiver, const std::string& command,
                                       const std::string& params)
{
    auto* target = dynamic_cast<CPCommandReceiver*>(receiver.Get());
    if (target && target->IsRunning())
        target->PushCommand(MakeEntry(command, params));
}

CPRef CPCommandDispatcher::FindObject(const std::string& name) const
{
    auto found = byName.find(name);
    return found == byName.end() ? CPRef() : found->second;
}

CPCommandDispatcher::~CPCommandDispatcher()
{
    auto forget = [this](const CPRef& ref)
    {
        if (auto* receiver = ref.As<CPCommandReceiver>())
            std::erase(receiver->registeredIn, this);
    };
    for (const auto& [name, receiver] : byName)
        forget(receiver);
    for (const auto& [category, list] : byCategory)
        for (const CPRef& receiver : list)
            forget(receiver);
}

void CPCommandDispatcher::Track(CPCommandReceiver* receiver)
{
    auto& dispatchers = receiver->registeredIn;
    if (std::find(dispatchers.begin(), dispatchers.end(), this) == dispatchers.end())
        dispatchers.push_back(this);
}

void CPCommandDispatcher::RegisterName(const std::string& name, CPCommandReceiver* receiver)
{
    if (!receiver)
        return;
    byName[name] = receiver;
    Track(receiver);
}

void CPCommandDispatcher::AddToCategory(const std::string& category, CPCommandReceiver* receiver)
{
    if (!receiver)
        return;
    byCategory[category].push_back(receiver);
    Track(receiver);
}

void CPCommandDispatcher::Unregister(CPCommandReceiver* receiver)
{
    std::erase_if(byName, [receiver](const auto& item) { return item.second.Get() == receiver; });
    for (auto& [category, list] : byCategory)
        std::erase_if(list, [receiver](const CPRef& item) { return item.Get() == receiver; });
    if (receiver)
        std::erase(receiver->registeredIn, this);
}
