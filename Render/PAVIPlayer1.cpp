/*
 * Keeps an unowned pointer to one player, null until it is set, and prepares that player's videos
 * with sound.
 */
#include "Render/PAVIPlayer1.h"

namespace
{
CPAVIPlayer1* secondPlayer = nullptr;
}

CPAVIPlayer1* GetVideoPlayer1()
{
    return secondPlayer;
}

void SetVideoPlayer1(CPAVIPlayer1* player)
{
    secondPlayer = player;
}

CPAVIPlayer1::CPAVIPlayer1(plat::SoundDevice* soundDevice)
    : CPVideoPlayer({"Render/PAVIPlayer1", "video1", "VIDEO1"}, soundDevice)
{
}

int32_t CPAVIPlayer1::Play(const std::string& name)
{
    return PlayFile(name, false);
}
