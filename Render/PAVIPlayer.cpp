/*
 * Keeps two global player pointers, which the setters store without taking ownership, and prepares
 * videos with or without their sound track.
 */
#include "Render/PAVIPlayer.h"

namespace
{
CPAVIPlayer* firstPlayer = nullptr;
CPAVIPlayer* secondPlayer = nullptr;
} // namespace

CPAVIPlayer* GetVideoPlayer()
{
    return firstPlayer;
}

void SetVideoPlayer(CPAVIPlayer* player)
{
    firstPlayer = player;
}

CPAVIPlayer* GetVideoPlayer1()
{
    return secondPlayer;
}

void SetVideoPlayer1(CPAVIPlayer* player)
{
    secondPlayer = player;
}

CPAVIPlayer::CPAVIPlayer(plat::SoundDevice* soundDevice, const CPAVIPlayerSettings& settings)
    : CPVideoPlayer(settings.identity, soundDevice), settings(settings)
{
}

int32_t CPAVIPlayer::Play(const std::string& name, bool noSound)
{
    // With alwaysWithSound set, a noSound of true is passed on as false.
    return PlayFile(name, noSound && !settings.alwaysWithSound);
}
