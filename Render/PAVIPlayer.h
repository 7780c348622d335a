#pragma once

#include "Render/PVideoPlayer.h"

// The first video player: shows its video through the texture entry "video", with or without
// the sound track.
class CPAVIPlayer : public CPVideoPlayer
{
  public:
    explicit CPAVIPlayer(plat::SoundDevice* soundDevice);

    int32_t GetByteSize() const override { return static_cast<int32_t>(sizeof(CPAVIPlayer)); }
    std::string GetTypeName() const override { return "CPAVIPlayer"; }

    // Prepares "Data\Video\<name>"; the caller then starts the process. Success, or the
    // failure that was reported.
    int32_t Play(const std::string& name, bool noSound);
};

// The first video player, made by the driver; null until then.
CPAVIPlayer* GetVideoPlayer();
void SetVideoPlayer(CPAVIPlayer* player);
