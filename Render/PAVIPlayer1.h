#pragma once

#include "Render/PVideoPlayer.h"

// The second video player: shows its video through the texture entry "video1", always with
// the sound track.
class CPAVIPlayer1 : public CPVideoPlayer
{
  public:
    explicit CPAVIPlayer1(plat::SoundDevice* soundDevice);

    int32_t GetByteSize() const override { return static_cast<int32_t>(sizeof(CPAVIPlayer1)); }
    std::string GetTypeName() const override { return "CPAVIPlayer1"; }

    // Prepares "Data\Video\<name>" with its sound track; the caller then starts the process.
    int32_t Play(const std::string& name);
};

// The second video player, made by the driver; null until then.
CPAVIPlayer1* GetVideoPlayer1();
void SetVideoPlayer1(CPAVIPlayer1* player);
