/*
 * Checks the software sound device: which buffer descriptions it accepts, which controls a buffer
 * offers, and how locking, loss and the play cursor behave. The helpers build a valid format and
 * description, and each test then changes what it is about. The play cursor is not moved by any
 * playback thread here but follows from the millisecond clock, which the fixture replaces with a
 * counter the test advances. Refused calls must leave the earlier state as it was.
 */
#include "platform/audio/AudioResult.h"
#include "platform/audio/SoundDevice.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace plat;

namespace
{
// The derived fields are computed to agree with the others: 2 channels of 16 bits give a block of
// 4 bytes, and at 22050 Hz that is 88200 bytes a second. Tests that want a bad format spoil one
// field afterwards.
WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    WaveFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = uint16_t(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    format.bitsPerSample = bits;
    return format;
}

SoundBufferDesc Desc(uint32_t flags, uint32_t bytes, const WaveFormat& format)
{
    SoundBufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = bytes;
    desc.format = format;
    return desc;
}

// By default the buffer holds 1000 bytes at one byte a millisecond, so byte positions and
// milliseconds match. The device is gone when this returns, so a buffer has to work without it.
std::unique_ptr<SoundBuffer> MakeBuffer(uint32_t flags, uint32_t bytes = 1000,
                                        const WaveFormat& format = Pcm(1, 1000, 8))
{
    SoundDevice device;
    std::unique_ptr<SoundBuffer> buffer;
    // ASSERT_EQ cannot be used in a function that returns a value; on failure the caller gets
    // null.
    EXPECT_EQ(device.CreateSoundBuffer(Desc(flags, bytes, format), &buffer), kOk);
    return buffer;
}

class SoundBufferClock : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The source reads a member of the fixture, so TearDown must take it away before the
        // fixture is destroyed.
        SetMillisecondSource([this] { return now; });
    }
    void TearDown() override { SetMillisecondSource({}); }
    // Starting above zero shows that positions count from the moment of Play and not from the
    // clock's own zero.
    uint32_t now = 5000;
};
} // namespace

TEST(SoundDevice, RefusesDescriptionsTheDeviceWouldRefuse)
{
    struct Case
    {
        const char* what;
        std::function<void(SoundBufferDesc&)> change;
        int32_t expected;
    };
    // Each row changes a valid mono 16-bit description that has only volume control. The stereo
    // row sets a consistent format, so only its pairing with 3D control is at fault. A block align
    // of 3 is wrong because one 16-bit channel needs 2.
    const Case cases[] = {
        {"valid", [](SoundBufferDesc&) {}, kOk},
        {"no format", [](SoundBufferDesc& d) { d.format.reset(); }, kInvalidArg},
        {"too small", [](SoundBufferDesc& d) { d.bufferBytes = 3; }, kInvalidArg},
        {"too large", [](SoundBufferDesc& d) { d.bufferBytes = kBufferBytesMax + 1; }, kInvalidArg},
        {"3D algorithm without 3D control",
         [](SoundBufferDesc& d) { d.algorithm = Sound3DAlgorithm::HrtfFull; }, kInvalidArg},
        {"3D on stereo",
         [](SoundBufferDesc& d)
         {
             d.flags |= kBufferCtrl3D;
             d.format = Pcm(2, 22050, 16);
         },
         kInvalidArg},
        {"not PCM", [](SoundBufferDesc& d) { d.format->formatTag = 2; }, kAudioBadFormat},
        {"12-bit", [](SoundBufferDesc& d) { d.format->bitsPerSample = 12; }, kAudioBadFormat},
        {"wrong block align", [](SoundBufferDesc& d) { d.format->blockAlign = 3; },
         kAudioBadFormat},
        {"rate too low", [](SoundBufferDesc& d) { d.format->samplesPerSec = 99; }, kAudioBadFormat},
    };
    for (const Case& c : cases)
    {
        SoundBufferDesc desc = Desc(kBufferCtrlVolume, 64, Pcm(1, 22050, 16));
        c.change(desc);
        SoundDevice device;
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(device.CreateSoundBuffer(desc, &buffer), c.expected) << c.what;
        // A refused creation must leave the pointer null, so callers can test either the result or
        // the pointer.
        EXPECT_EQ(buffer != nullptr, c.expected == kOk) << c.what;
    }

    SoundDevice device;
    std::unique_ptr<SoundBuffer> buffer;
    // Only the next creation fails; the same description then succeeds.
    device.RefuseCreations(1);
    EXPECT_EQ(device.CreateSoundBuffer(Desc(0, 64, Pcm(1, 22050, 16)), &buffer), kOutOfMemory);
    EXPECT_EQ(device.CreateSoundBuffer(Desc(0, 64, Pcm(1, 22050, 16)), &buffer), kOk);
}

TEST(SoundBuffer, ControlsNeedTheirFlagAndStayInRange)
{
    auto plain = MakeBuffer(0);
    // The values are in range, so the refusals come from the missing flags alone.
    EXPECT_EQ(plain->SetVolume(-100), kAudioControlUnavailable);
    EXPECT_EQ(plain->SetFrequency(22050), kAudioControlUnavailable);
    EXPECT_EQ(plain->SetPan(0), kAudioControlUnavailable);
    EXPECT_EQ(plain->Get3D(), nullptr);

    auto full = MakeBuffer(kBufferCtrlVolume | kBufferCtrlFrequency | kBufferCtrlPan);
    struct Case
    {
        // SetFrequency takes an unsigned value and therefore has its own table below.
        int32_t (SoundBuffer::*set)(int32_t);
        int32_t value;
        int32_t expected;
    };
    // The order matters: -10000 is the last volume accepted, and the two refused ones after it
    // must not replace it.
    const Case signedCases[] = {
        {&SoundBuffer::SetVolume, 0, kOk},         {&SoundBuffer::SetVolume, -10000, kOk},
        {&SoundBuffer::SetVolume, 1, kInvalidArg}, {&SoundBuffer::SetVolume, -10001, kInvalidArg},
        {&SoundBuffer::SetPan, 10000, kOk},        {&SoundBuffer::SetPan, -10001, kInvalidArg},
    };
    for (const Case& c : signedCases)
        EXPECT_EQ((full.get()->*c.set)(c.value), c.expected) << c.value;
    // Starts at a value no buffer can hold, so the getter must really write its result.
    int32_t volume = 1;
    ASSERT_EQ(full->GetVolume(&volume), kOk);
    EXPECT_EQ(volume, -10000) << "a refused value leaves the last accepted one";

    // 0 is a special value outside the range of 100 to 200000, which includes both ends.
    const std::pair<uint32_t, int32_t> frequencies[] = {
        {0, kOk}, {99, kInvalidArg}, {100, kOk}, {200000, kOk}, {200001, kInvalidArg},
    };
    for (const auto& [hertz, expected] : frequencies)
        EXPECT_EQ(full->SetFrequency(hertz), expected) << hertz;
    // The loop left the frequency at 200000, so the 1000 read back shows that the format's rate
    // was restored.
    ASSERT_EQ(full->SetFrequency(kFrequencyOriginal), kOk);
    uint32_t hertz = 0;
    ASSERT_EQ(full->GetFrequency(&hertz), kOk);
    EXPECT_EQ(hertz, 1000u) << "0 means the format's own rate";
}

TEST(SoundBuffer, ThreeDParametersAreCheckedAndKept)
{
    auto buffer = MakeBuffer(kBufferCtrl3D);
    SoundBuffer3D* sound3D = buffer->Get3D();
    ASSERT_NE(sound3D, nullptr);

    Sound3DParams params;
    // The caller must fill in the structure's size before the call, for reading as well.
    EXPECT_EQ(sound3D->GetAllParameters(&params), kInvalidArg) << "size not set";
    params.size = kSound3DParamsSize;
    ASSERT_EQ(sound3D->GetAllParameters(&params), kOk);
    EXPECT_EQ(params.minDistance, 1.0f);
    EXPECT_EQ(params.maxDistance, 1.0e9f);

    params.position = {1, 2, 3};
    params.minDistance = 4.0f;
    // The parameters are good here; only the second argument, which says when they apply, is
    // invalid.
    EXPECT_EQ(sound3D->SetAllParameters(params, 2), kInvalidArg);
    // Each bad copy differs from the good set in one field, so the refusal can be put down to that
    // field.
    Sound3DParams bad = params;
    bad.mode = 3;
    EXPECT_EQ(sound3D->SetAllParameters(bad, kSound3DImmediate), kInvalidArg);
    bad = params;
    bad.minDistance = 0.0f;
    EXPECT_EQ(sound3D->SetAllParameters(bad, kSound3DImmediate), kInvalidArg);
    ASSERT_EQ(sound3D->SetAllParameters(params, kSound3DImmediate), kOk);

    // A fresh structure makes sure the values come from the buffer and not from what was passed
    // in.
    Sound3DParams back;
    back.size = kSound3DParamsSize;
    sound3D->GetAllParameters(&back);
    EXPECT_EQ(back.position.z, 3.0f);
    EXPECT_EQ(back.minDistance, 4.0f);
    EXPECT_FALSE(sound3D->LastChangeDeferred());
}

TEST(SoundBuffer, LockWrapsAroundTheEnd)
{
    auto buffer = MakeBuffer(0, 10);
    SoundLock lock;
    // From offset 6 only 4 of the 10 bytes are left, so the other 8 - 4 = 4 come from the start as
    // a second part.
    ASSERT_EQ(buffer->Lock(6, 8, &lock), kOk);
    EXPECT_EQ(lock.first, buffer->Bytes().data() + 6);
    EXPECT_EQ(lock.firstBytes, 4u);
    EXPECT_EQ(lock.second, buffer->Bytes().data());
    EXPECT_EQ(lock.secondBytes, 4u);
    // An offset equal to the buffer's size is already outside, and a lock may not be longer than
    // the buffer.
    EXPECT_EQ(buffer->Lock(10, 1, &lock), kInvalidArg);
    EXPECT_EQ(buffer->Lock(0, 11, &lock), kInvalidArg);
}

TEST(SoundBuffer, LostBufferRefusesUntilRestored)
{
    auto buffer = MakeBuffer(0, 8);
    ASSERT_EQ(buffer->Play(0, kPlayLooping), kOk);
    buffer->MakeLost();
    // The next two restores fail, so a caller has to be ready to try more than once.
    buffer->RefuseRestores(2);

    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, kBufferStatusLost) << "losing the buffer stops it";
    SoundLock lock;
    EXPECT_EQ(buffer->Lock(0, 8, &lock), kAudioBufferLost);
    EXPECT_EQ(buffer->Play(0, 0), kAudioBufferLost);

    EXPECT_EQ(buffer->Restore(), kAudioBufferLost);
    EXPECT_EQ(buffer->Restore(), kAudioBufferLost);
    EXPECT_EQ(buffer->Restore(), kOk);
    buffer->GetStatus(&status);
    // Restoring does not resume the loop that was playing before the loss; Play has to be called
    // again.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(buffer->Lock(0, 8, &lock), kOk);
}

TEST_F(SoundBufferClock, PlayCursorFollowsTheClock)
{
    // 1000 bytes at 1000 bytes a second: one byte a millisecond.
    auto once = MakeBuffer(kBufferCtrlFrequency);
    ASSERT_EQ(once->Play(0, 0), kOk);
    now += 400;
    uint32_t position = 0;
    once->GetCurrentPosition(&position);
    EXPECT_EQ(position, 400u);
    // The 400 bytes already played stay as they are and only the time after the change runs at the
    // new rate: 400 + 100 * 2 = 600. Applying the new rate to the whole time would give 1000.
    once->SetFrequency(2000);
    now += 100;
    once->GetCurrentPosition(&position);
    EXPECT_EQ(position, 600u) << "a doubled frequency plays twice as fast";
    // 300 ms at 2 bytes each would lead to 1200, past the 1000 bytes, so the play ends and the
    // cursor returns to 0.
    now += 300;
    uint32_t status = 0;
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u) << "a single play ends at the buffer's end";
    once->GetCurrentPosition(&position);
    EXPECT_EQ(position, 0u);

    auto looped = MakeBuffer(0);
    looped->Play(0, kPlayLooping);
    // 2300 bytes are two full rounds of 1000 and 300 more, so the cursor stands at 300.
    now += 2300;
    looped->GetStatus(&status);
    EXPECT_EQ(status, kBufferStatusPlaying | kBufferStatusLooping);
    looped->GetCurrentPosition(&position);
    EXPECT_EQ(position, 300u);
    looped->Stop();
    now += 100;
    looped->GetCurrentPosition(&position);
    EXPECT_EQ(position, 300u) << "a stopped buffer keeps its place";
}
