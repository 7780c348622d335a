#include "Render/PAVIPlayer.h"

namespace
{
CPAVIPlayer* firstPlayer = nullptr;
}

CPAVIPlayer* GetVideoPlayer()
{
    return firstPlayer;
}

void SetVideoPlayer(CPAVIPlayer* player)
{
    firstPlayer = player;
}

CPAVIPlayer::CPAVIPlayer(plat::SoundDevice* soundDevice)
    : CPVideoPlayer({"Render/PAVIPlayer", "video", "VIDEO"}, soundDevice)
{
}

int32_t CPAVIPlayer::Play(const std::string& name, bool noSound)
{
    return PlayFile(name, noSound);
}
