/*
 * Keeps a receiver's commands in order and recycles their storage: an entry moves from the queue
 * to current, then to spent, where PushCommand picks it up again.
 */
#include "core/PCommandReceiver.h"

#include "core/PCommandDispatcher.h"

void CPCommandReceiver::PushCommand(std::string_view command,
                                    const std::vector<std::string>& parameters)
{
    if (spent.empty())
    {
        queue.push_front(CPCommandEntry{std::string(command), parameters});
        return;
    }
    CPCommandEntry& entry = spent.back();
    entry.command.assign(command);
    entry.parameters = parameters;
    // The entry refers into spent, so it is moved out before pop_back destroys its slot.
    queue.push_front(std::move(entry));
    spent.pop_back();
}

bool CPCommandReceiver::SetNextCommand()
{
    // The command taken before is finished with now.
    if (current && spent.size() < kSpentKept)
        spent.push_back(std::move(*current));
    if (queue.empty())
    {
        // After the move above, current still holds an emptied entry; without the reset
        // GetCurrentCommand would not return null.
        current.reset();
        return false;
    }
    current = std::move(queue.back());
    queue.pop_back();
    return true;
}

CPCommandReceiver::~CPCommandReceiver()
{
    // Unregister edits registeredIn, so walk a copy.
    const std::vector<CPCommandDispatcher*> dispatchers = registeredIn;
    for (CPCommandDispatcher* dispatcher : dispatchers)
        dispatcher->Unregister(this);
}
