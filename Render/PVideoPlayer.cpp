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

#include <cstring>

namespace
{
constexpr const char* kVideoFolder = "Data\\Video\\";
}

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
    soundTrack.reset();
    stream.reset();
}

int32_t CPVideoPlayer::PlayFile(const std::string& name, bool withoutSound)
{
    noSound = withoutSound;
    // The discarded video ends the run it belonged to, so the next start is not refused as
    // already running.
    if (IsRunning())
        IPProcess::Stop();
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
    const int32_t opened = stream->Open(plat::ResolvePath(kVideoFolder + name));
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
    {
        const int32_t sound = PrepareSoundTrack();
        if (Failed(sound))
            return sound;
    }
    frameState = 0;
    playTime = 0.0;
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

int32_t CPVideoPlayer::PrepareSoundTrack()
{
    if (!soundDevice || !stream->HasSoundTrack())
        return plat::kOk;
    plat::VideoSoundTrack track;
    const int32_t read = stream->ReadSoundTrack(plat::kBufferBytesMax, track);
    if (Failed(read))
    {
        ReportVideoError(identity.source, __LINE__, read);
        return read;
    }
    // A track too short for a buffer plays as silence.
    if (track.samples.size() < plat::kBufferBytesMin)
        return plat::kOk;
    plat::SoundBufferDesc desc;
    desc.flags = plat::kBufferCtrlVolume;
    desc.bufferBytes = static_cast<uint32_t>(track.samples.size());
    desc.format = track.format;
    int32_t result = soundDevice->CreateSoundBuffer(desc, &soundTrack);
    plat::SoundLock lock;
    if (Succeeded(result))
        result = soundTrack->Lock(0, desc.bufferBytes, &lock);
    if (Succeeded(result))
    {
        std::memcpy(lock.first, track.samples.data(), lock.firstBytes);
        result = soundTrack->Unlock(lock);
    }
    if (Succeeded(result))
        result = soundTrack->SetVolume(VolumeToAttenuation(cfg::soundVolume));
    if (Failed(result))
    {
        ReportSoundError(identity.source, __LINE__, result);
        soundTrack.reset();
    }
    return result;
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
    if (soundTrack)
        soundTrack->Play(0, 0);
    return true;
}

void CPVideoPlayer::Suspend()
{
    if (soundTrack)
        soundTrack->Stop();
}

void CPVideoPlayer::Resume()
{
    if (IsRunning() && soundTrack)
        soundTrack->Play(0, 0);
}

void CPVideoPlayer::Stop()
{
    IPProcess::Stop();
    if (soundTrack)
        soundTrack->Stop();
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
    switch (stream->Advance(playTime))
    {
    case plat::VideoAdvance::NewFrame:
        WriteFrame();
        break;
    case plat::VideoAdvance::Ended:
        Stop();
        break;
    case plat::VideoAdvance::SameFrame:
        break;
    }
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
