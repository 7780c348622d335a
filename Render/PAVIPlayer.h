#pragma once

#include "Render/PVideoPlayer.h"

// What tells the driver's two video players apart: the texture entry that shows the video,
// the names in reports, and whether the sound track is always played.
struct CPAVIPlayerSettings
{
    CPVideoIdentity identity;
    const char* typeName;
    bool alwaysWithSound;
};

// The first player shows its video through "video", with or without the sound track; the
// second through "video1", always with it.
inline constexpr CPAVIPlayerSettings kFirstVideoPlayer{
    {"Render/PAVIPlayer", "video", "VIDEO"}, "CPAVIPlayer", false};
inline constexpr CPAVIPlayerSettings kSecondVideoPlayer{
    {"Render/PAVIPlayer1", "video1", "VIDEO1"}, "CPAVIPlayer1", true};

class CPAVIPlayer : public CPVideoPlayer
{
  public:
    CPAVIPlayer(plat::SoundDevice* soundDevice, const CPAVIPlayerSettings& settings);

    int32_t GetByteSize() const override { return static_cast<int32_t>(sizeof(CPAVIPlayer)); }
    std::string GetTypeName() const override { return settings.typeName; }

    // Prepares "Data\Video\<name>"; the caller then starts the process. `noSound` is ignored
    // by a player that always plays the sound track. Success, or the failure that was
    // reported; a sound track that cannot be played is reported and the picture plays alone.
    int32_t Play(const std::string& name, bool noSound = false);

  private:
    CPAVIPlayerSettings settings;
};

// The driver's two players; null until it makes them.
CPAVIPlayer* GetVideoPlayer();
void SetVideoPlayer(CPAVIPlayer* player);
CPAVIPlayer* GetVideoPlayer1();
void SetVideoPlayer1(CPAVIPlayer* player);
