/*
 * Holds one process-wide callback in a function-local static, built on first use, even during
 * static initialisation.
 */
#include "game/PLevelState.h"

#include <utility>

namespace
{
std::function<bool()>& Query()
{
    static std::function<bool()> query;
    return query;
}
} // namespace

bool IsLevelStarted()
{
    return !Query() || Query()();
}

void SetLevelStartedQuery(std::function<bool()> query)
{
    Query() = std::move(query);
}
