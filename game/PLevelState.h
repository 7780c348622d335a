#pragma once

#include <functional>

// Whether the race of the current level has started (the game data's level-started flag).
// The game data installs the query; until one is installed every level counts as started.
bool IsLevelStarted();
void SetLevelStartedQuery(std::function<bool()> query);
