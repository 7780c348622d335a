#include "core/PCommandReceiver.h"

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
