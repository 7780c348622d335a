/*
 * Delivers text commands to the queues of registered receivers. Registration files a receiver
 * under names and categories and notes the dispatcher in its registeredIn, which the receiver's
 * destructor walks to leave the maps. A send finds its target, drops the command if there is none
 * running, and otherwise splits the parameter text into one shared list that PushCommand copies.
 * Sending only queues; the script takes the command later.
 */
#include "core/PCommandDispatcher.h"

#include "core/PCommandReceiver.h"

#include <algorithm>
#include <utility>

namespace
{
CPCommandDispatcher* currentDispatcher = nullptr;

// A stopped receiver gets nothing, and nothing is kept for it.
CPCommandReceiver* Running(const CPRef& target)
{
    auto* receiver = target.As<CPCommandReceiver>();
    return receiver && receiver->IsRunning() ? receiver : nullptr;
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

void PostByName(std::string_view name, std::string_view command, std::string_view params)
{
    if (currentDispatcher)
        currentDispatcher->SendByName(name, command, params);
}

void CPCommandDispatcher::SendByName(std::string_view name, std::string_view command,
                                     std::string_view params)
{
    auto found = byName.find(name);
    if (found == byName.end())
        return;
    if (CPCommandReceiver* receiver = Running(found->second))
    {
        // Split only once a running receiver is found. PushCommand copies the list, so the next
        // send may overwrite it. "0.5,,x" arrives as three fields, the middle one empty.
        SplitCommandParameters(params, parameters);
        receiver->PushCommand(command, parameters);
    }
}

void CPCommandDispatcher::SendByCategory(std::string_view category, std::string_view command,
                                         std::string_view params)
{
    auto found = byCategory.find(category);
    if (found == byCategory.end())
        return;
    // The text is split once for all of them.
    SplitCommandParameters(params, parameters);
    for (const CPRef& target : found->second)
        if (CPCommandReceiver* receiver = Running(target))
            receiver->PushCommand(command, parameters);
}

void CPCommandDispatcher::SendToObject(CPRef receiver, std::string_view command,
                                       std::string_view params)
{
    auto* target = dynamic_cast<CPCommandReceiver*>(receiver.Get());
    // An object of another class casts to null, and its command is dropped.
    if (target && target->IsRunning())
    {
        SplitCommandParameters(params, parameters);
        target->PushCommand(command, parameters);
    }
}

CPRef CPCommandDispatcher::FindObject(std::string_view name) const
{
    // Unlike the sends, this also answers with a stopped receiver.
    auto found = byName.find(name);
    return found == byName.end() ? CPRef() : found->second;
}

CPCommandDispatcher::~CPCommandDispatcher()
{
    // A receiver still filed here would otherwise call Unregister on a destroyed dispatcher from
    // its own destructor. This body runs before the maps are destroyed, so their references can
    // still be walked.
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
    // One pointer however often the receiver is filed: a name and two categories leave a single
    // entry.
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
    // Duplicates are kept: a receiver added twice gets each command of that category twice.
    byCategory[category].push_back(receiver);
    Track(receiver);
}

void CPCommandDispatcher::Unregister(CPCommandReceiver* receiver)
{
    std::erase_if(byName, [receiver](const auto& item) { return item.second.Get() == receiver; });
    // An emptied list keeps its key, so later sends to that category reach no one.
    for (auto& [category, list] : byCategory)
        std::erase_if(list, [receiver](const CPRef& item) { return item.Get() == receiver; });
    if (receiver)
        std::erase(receiver->registeredIn, this);
}
