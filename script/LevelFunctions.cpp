#include "script/LevelFunctions.h"

#include "core/PErrorLog.h"
#include "game/PLevel.h"
#include "script/PScriptArgs.h"

#include <chrono>
#include <memory>
#include <string>

namespace script
{
// InitLevel(name, timeMode, singleMode): a new current level loaded from the level file. The
// level that was current goes first: nothing else would ever free it. A level whose file
// cannot be loaded is not kept, so later calls find no level rather than half of one; a
// refused name is such a level.
int InitLevel(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    const bool timeMode = BoolArg(L, 2);
    const bool singleMode = BoolArg(L, 3);
    const std::string levelName(name);

    DeleteCurrentLevel();
    auto level = std::make_unique<CPLevel>();
    const auto started = std::chrono::steady_clock::now();
    const bool loaded = !levelName.empty() && level->Load(levelName, singleMode, timeMode);
    level->loadSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (loaded)
    {
        level.release(); // the current level, deleted by DeleteLevel or the next InitLevel
        return 0;
    }
    GetErrorLog()->Write(0, "Could not load the level \"" + levelName + "\" from Data\\Levels\\" +
                                levelName + ".lvl");
    return 0;
}
} // namespace script
