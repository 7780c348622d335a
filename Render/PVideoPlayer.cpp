#include "Render/PVideoPlayer.h"

#include "Render/PDeviceErrors.h"
#include "Render/PRender.h"
#include "Render/PTexture.h"
#include "Render/PTextureManager.h"
#include "Render/PVideoErrors.h"
#include "Sound/PSoundErrors.h"
#include "Sound/PVolumeLaw.h"
#include "core/PResult.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "platform/fs/Path.h"

#include <algorithm>

namespace
{
constexpr const char* kVideoFolder = "Data\\Video\\";
// The sound track's streaming buffer holds this much decoded sound and is kept full each step:
// enough to ride out a slow frame, and the same for a track of any length.
constexpr uint32_t kSoundAheadSeconds = 2;
constexpr uint32_t kSoundChunkBytes = 4096;
} // namespace

int32_t NextPowerOfTwo(int32_t n)
{
    int32_t result = 2;
    for (int32_t m = n / 2; m > 0; m /= 2)
        result *= 2;
    return result;
}

CPVideoPlayer::CPVideoPlayer(const CPVideoIdentity& identity, plat::SoundDevice* soundDevice)
    : identity(identity), soundDevice(soundDevice)
{
}

CPVideoPlayer::~CPVideoPlayer()
{
    ReleaseAll();
    ReleaseTexture();
}

int32_t CPVideoPlayer::Open()
{
    stream = std::make_unique<plat::VideoStream>();
    return plat::kOk;
}

int32_t CPVideoPlayer::Reopen()
{
    ReleaseAll();
    const int32_t opened = Open();
    if (Failed(opened))
        ReleaseAll();
    return opened;
}

void CPVideoPlayer::ReleaseAll()
{
    soundStream.reset();
    soundTrack.reset();
    soundTried = false;
    stream.reset();
}

int32_t CPVideoPlayer::PlayFile(const std::string& name, bool withoutSound)
{
    noSound = withoutSound;
    // The discarded video ends the run it belonged to, so the next start is not refused as
    // already running.
    if (IsRunning())
        IPProcess::Stop();
    // Nothing of the previous video is kept, whether this one plays or not: a run started
    // after a failed Play would otherwise go on from the old video's frames and play time.
    frameState = 0;
    playTime = 0.0;
    // Each failure is answered as it is: answering 0 after it would report a video that
    // cannot play as ready.
    const int32_t reopened = Reopen();
    if (Failed(reopened))
    {
        ReportVideoError(identity.source, __LINE__, reopened);
        return reopened;
    }
    CPRender* renderer = GetRenderer();
    device = renderer ? renderer->GetDevice() : nullptr;
    if (!device)
    {
        ReportVideoError(identity.source, __LINE__, plat::kGfxInvalidCall);
        return plat::kGfxInvalidCall;
    }

    // No fixed-size path buffer: a long name opens or fails like any other.
    const std::string path = plat::ResolvePath(kVideoFolder + name);
    const int32_t opened = stream->Open(path);
    if (Failed(opened))
    {
        ReportVideoError(identity.source, __LINE__, opened);
        return opened;
    }
    const uint32_t width = stream->GetWidth();
    const uint32_t height = stream->GetHeight();
    sourceRect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};

    const int32_t prepared = PrepareTexture(width, height);
    if (Failed(prepared))
        return prepared;
    if (!noSound)
        PrepareSoundTrack();
    if (soundStream)
        FeedSoundTrack();
    ShowOnEntry();
    return plat::kOk;
}

int32_t CPVideoPlayer::PrepareTexture(uint32_t width, uint32_t height)
{
    const int32_t wantedWidth = NextPowerOfTwo(static_cast<int32_t>(width));
    const int32_t wantedHeight = NextPowerOfTwo(static_cast<int32_t>(height));
    if (texture && textureBits == cfg::screenBPP && textureWidth == wantedWidth &&
        textureHeight == wantedHeight)
        return plat::kOk;
    ReleaseTexture();
    const plat::Format format =
        cfg::screenBPP == 32 ? plat::Format::X8R8G8B8 : plat::Format::R5G6B5;
    const int32_t created = device->CreateTexture(static_cast<uint32_t>(wantedWidth),
                                                  static_cast<uint32_t>(wantedHeight), 1, 0, format,
                                                  plat::Pool::Managed, &texture);
    if (Failed(created))
    {
        ReportVideoError(identity.source, __LINE__, created);
        return created;
    }
    textureWidth = wantedWidth;
    textureHeight = wantedHeight;
    textureBits = cfg::screenBPP;
    return plat::kOk;
}

void CPVideoPlayer::ReleaseTexture()
{
    if (!texture)
        return;
    // The entry that shows the texture must not keep it once it is gone.
    if (CPTextureManager* manager = GetTextureManager())
        if (CPTexture* entry = manager->FindTexture(identity.entry))
            if (entry->GetTexture() == texture)
                entry->AdoptExternalTexture(nullptr, entry->GetDescription());
    texture->Release();
    texture = nullptr;
    textureWidth = 0;
    textureHeight = 0;
}

// A track that cannot be played is reported and the picture plays alone, as it plays without
// sound: failing Play for it left a script that starts the player anyway with the new picture
// unshown and the old video's play time.
void CPVideoPlayer::PrepareSoundTrack()
{
    if (!soundDevice || !stream->HasSoundTrack())
        return;
    soundTried = true;
    auto track = std::make_unique<plat::VideoSoundTrack>();
    const int32_t opened = track->Open(*stream);
    if (Failed(opened))
    {
        ReportVideoError(identity.source, __LINE__, opened);
        return;
    }
    const plat::WaveFormat& format = track->GetFormat();
    int32_t result = soundDevice->CreateSoundStream(
        format, format.avgBytesPerSec * kSoundAheadSeconds, &soundStream);
    if (Succeeded(result))
        result = soundStream->SetVolume(VolumeToAttenuation(cfg::soundVolume));
    if (Failed(result))
    {
        ReportSoundError(identity.source, __LINE__, result);
        soundStream.reset();
        return;
    }
    soundTrack = std::move(track);
}

// Decodes what the streaming buffer has room for. Once the track is spent the buffer plays out
// what it holds and stops.
void CPVideoPlayer::FeedSoundTrack()
{
    uint8_t chunk[kSoundChunkBytes];
    while (!soundTrack->AtEnd() && soundStream->Room() > 0)
    {
        const uint32_t read =
            soundTrack->Read(chunk, std::min<uint32_t>(soundStream->Room(), kSoundChunkBytes));
        if (read == 0)
            break;
        soundStream->Write(chunk, read);
    }
    if (soundTrack->AtEnd())
        soundStream->MarkEnd();
}

// The picture's play time is the video's one clock: the sound stands still while it does,
// skips to it when behind, and runs no further ahead than its buffer.
void CPVideoPlayer::FollowPlayTime()
{
    if (!soundStream)
        return;
    soundStream->FollowClock(playTime);
    FeedSoundTrack();
}

// A sound the file shows only mid-play joins the picture's clock where it stands: its buffer is
// filled from there on (see FollowPlayTime), its sound before that skipped unheard.
void CPVideoPlayer::TakeUpLateSound()
{
    if (soundTried || noSound || !stream->HasSoundTrack())
        return;
    PrepareSoundTrack();
    if (soundStream)
        soundStream->Play();
}

bool CPVideoPlayer::SoundPlayedOut() const
{
    return !soundStream || (soundTrack->AtEnd() && soundStream->Queued() == 0);
}

void CPVideoPlayer::ShowOnEntry()
{
    CPTextureManager* manager = GetTextureManager();
    if (!manager)
        return;
    manager->FindOrAddEntry(identity.entry)
        ->AdoptExternalTexture(texture, identity.entryDescription);
}

bool CPVideoPlayer::Start()
{
    if (!IPProcess::Start())
        return false;
    if (soundStream)
        soundStream->Play();
    return true;
}

void CPVideoPlayer::Suspend()
{
    if (soundStream)
        soundStream->Stop();
}

void CPVideoPlayer::Resume()
{
    if (IsRunning() && soundStream)
        soundStream->Play();
}

void CPVideoPlayer::Stop()
{
    IPProcess::Stop();
    if (soundStream)
        soundStream->Stop();
}

int32_t CPVideoPlayer::Update()
{
    // Started without a prepared file (the script starts the player even when Play failed).
    if (!stream || !stream->IsOpen() || !texture)
    {
        Stop();
        return 0;
    }
    playTime += FrameStep;
    const plat::VideoAdvance advance = stream->Advance(playTime);
    if (advance == plat::VideoAdvance::NewFrame)
        WriteFrame();
    TakeUpLateSound();
    // A sound track longer than the picture plays on under the last frame.
    FollowPlayTime();
    if (advance == plat::VideoAdvance::Ended && SoundPlayedOut())
        Stop();
    return 0;
}

void CPVideoPlayer::WriteFrame()
{
    plat::LockedRect rect;
    const int32_t locked = texture->LockRect(0, rect, 0);
    if (Failed(locked))
    {
        ReportVideoError(identity.source, __LINE__, locked);
        return;
    }
    plat::VideoFrameTarget target;
    target.bits = static_cast<uint8_t*>(rect.bits);
    target.pitch = rect.pitch;
    target.width = static_cast<uint32_t>(textureWidth);
    target.height = static_cast<uint32_t>(textureHeight);
    target.format = texture->GetFormat();
    const int32_t written = stream->WriteFrame(target);
    texture->UnlockRect(0);
    if (Failed(written))
        ReportVideoError(identity.source, __LINE__, written);
    else
        ++frameState;
}
