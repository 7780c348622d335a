#include "script/VideoFunctions.h"

#include "Render/PAVIPlayer.h"
#include "core/PTaskManager.h"
#include "script/PScriptArgs.h"

#include <string>

namespace script
{
namespace
{
constexpr int32_t kVideoPriority = 400;

// A player runs from its AddTask until it ends or is stopped; one still running is not added
// again.
void RunPlayer(CPVideoPlayer* player)
{
    player->SetPriority(kVideoPriority);
    if (CPTaskManager* tasks = GetTaskManager())
        tasks->AddTask(CPRef(player));
}

int PlayOnFirstPlayer(lua_State* L, bool noSound)
{
    const std::string_view name = GameFileNameArg(L, 1);
    const bool flag = BoolArg(L, 2);
    CPAVIPlayer* player = GetVideoPlayer();
    if (!player || name.empty())
        return 0;
    // A file that cannot be played is reported by the player; the run then ends at once.
    player->Play(std::string(name), noSound);
    if (flag)
        player->SetScriptFlag(1);
    RunPlayer(player);
    return 0;
}

void StopIfRunning(CPVideoPlayer* player)
{
    if (player && player->IsRunning())
        player->Stop();
}
} // namespace

int PlayVideo(lua_State* L)
{
    return PlayOnFirstPlayer(L, false);
}

int PlayVideoNoSound(lua_State* L)
{
    return PlayOnFirstPlayer(L, true);
}

int PlayVideo1(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    CPAVIPlayer* player = GetVideoPlayer1();
    if (!player || name.empty())
        return 0;
    player->Play(std::string(name));
    player->SetScriptFlag(1);
    RunPlayer(player);
    return 0;
}

int StopVideo(lua_State* L)
{
    StopIfRunning(GetVideoPlayer());
    return 0;
}

int StopVideo1(lua_State* L)
{
    StopIfRunning(GetVideoPlayer1());
    return 0;
}
} // namespace script
