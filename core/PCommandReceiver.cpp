#include "core/PCommandReceiver.h"

#include "core/PCommandDispatcher.h"

bool CPCommandReceiver::SetNextCommand()
{
    if (queue.empty())
    {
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
