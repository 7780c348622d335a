#pragma once

#include "core/PProcess.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundStream.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"
#include "platform/video/VideoSoundTrack.h"
#include "platform/video/VideoStream.h"

#include <cstdint>
#include <memory>
#include <string>

// 2 for n < 2, else the smallest power of two strictly greater than n (256 -> 512).
int32_t NextPowerOfTwo(int32_t n);

struct CPVideoRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// How a player names itself: the source name of its reports, and the texture-manager entry
// that shows its video with the description that entry takes.
struct CPVideoIdentity
{
    const char* source;
    const char* entry;
    const char* entryDescription;
};

// A video file played onto a power-of-two texture that a texture-manager entry shows. Play
// prepares the file; the task manager then runs the player, and each step takes the frame due
// at the play time into the texture until the picture and the sound have ended, which stops the
// process. The sound track is read by the picture's reader and decoded as it plays: each step
// tops up a streaming sound buffer a couple of seconds long, which follows the play time, so a
// long video costs no more to start or to hold than a short one.
class CPVideoPlayer : public IPProcess
{
  public:
    ~CPVideoPlayer() override;

    // Makes the stream object; the sound track is opened beside it when a file is played.
    int32_t Open();
    int32_t Reopen();
    // Drops the stream, the sound track and its buffer; the texture stays for the next file.
    void ReleaseAll();

    bool Start() override;
    void Suspend() override;
    int32_t Update() override;
    void Resume() override;
    void Stop() override;
    int32_t GetStatus() const override { return 0; }

    // Set by the script functions on request; the step does not depend on it.
    void SetScriptFlag(uint8_t flag) { scriptFlag = flag; }
    uint8_t GetScriptFlag() const { return scriptFlag; }

    plat::Texture* GetVideoTexture() const { return texture; }
    int32_t GetTextureWidth() const { return textureWidth; }
    int32_t GetTextureHeight() const { return textureHeight; }
    int32_t GetTextureBits() const { return textureBits; }
    const CPVideoRect& GetSourceRect() const { return sourceRect; }
    // Frames written into the texture since the file was played.
    int32_t GetFrameState() const { return frameState; }
    bool IsNoSound() const { return noSound; }
    const plat::VideoStream* GetStream() const { return stream.get(); }
    // The sound track's streaming buffer; null without sound or without a track.
    plat::SoundStream* GetSoundStream() const { return soundStream.get(); }
    plat::Device* GetDevice() const { return device; }

  protected:
    CPVideoPlayer(const CPVideoIdentity& identity, plat::SoundDevice* soundDevice);

    int32_t PlayFile(const std::string& name, bool withoutSound);

  private:
    int32_t PrepareTexture(uint32_t width, uint32_t height);
    void ReleaseTexture();
    void PrepareSoundTrack();
    void TakeUpLateSound();
    void FeedSoundTrack();
    void FollowPlayTime();
    bool SoundPlayedOut() const;
    void ShowOnEntry();
    void WriteFrame();

    CPVideoIdentity identity;
    plat::SoundDevice* soundDevice; // the driver's; may be null (no sound track then)
    std::unique_ptr<plat::VideoStream> stream;
    std::unique_ptr<plat::VideoSoundTrack> soundTrack;
    std::unique_ptr<plat::SoundStream> soundStream;
    CPVideoRect sourceRect;
    plat::Texture* texture = nullptr; // owned; the entry only shows it
    plat::Device* device = nullptr;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t textureBits = 0;
    int32_t frameState = 0;
    uint8_t scriptFlag = 0;
    bool noSound = false;
    // Whether the file's sound track was tried: once, when the file shows it.
    bool soundTried = false;
    double playTime = 0.0;
};
