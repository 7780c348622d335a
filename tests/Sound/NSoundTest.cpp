/*
 * Checks how CNSound loads a wave file into a device buffer, plays it, applies volume and
 * frequency, and recovers when the buffer is lost or the file comes up short. The tests write
 * their waves into the game folder, build sounds on the fixture's device and read the outcome back
 * from the buffer. Play time is the test's own `now`, in milliseconds, and errors collect in
 * `reports`, so a test advances the one and counts the other. The live volume and the cfg settings
 * outlast a single test, which is why the fixture resets both.
 */
#include "Sound/NSound.h"
#include "core/PSettings.h"
#include "platform/audio/AudioResult.h"
#include "tests/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace
{
class NSoundTest : public soundtest::GameFolderTest
{
  protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        // The live volume is shared by the whole process and tests leave it at 0.5 or 1. Starting
        // from 0 makes the first sound come out at -7000 in whatever order the tests run.
        SetAllSoundsVolume(0.0f);
    }
    void TearDown() override
    {
        // ThreeDControlOnlyForFlagOne changes cfg::bitrate, which would otherwise carry over into
        // the next test.
        cfg::ResetToDefaults();
        GameFolderTest::TearDown();
    }

    // A mono sound at 8000 Hz whose samples are 1, 2, 3...
    std::unique_ptr<CNSound> Make(const std::string& name, int32_t is3D = 0, uint16_t bits = 8,
                                  size_t bytes = 16, uint16_t channels = 1)
    {
        // The file must be on disk before the constructor runs, since that is where the sound
        // loads it. `bytes` is a byte count: 16 bytes are 16 samples at 8 bits but 8 samples at 16
        // bits.
        soundtest::WriteFile(folder / "Data" / "Sounds" / name,
                             soundtest::SimpleWave(channels, 8000, bits, soundtest::Ramp(bytes)));
        return std::make_unique<CNSound>(&device, "Data\\Sounds\\" + name, is3D);
    }

    // Needs a sound that loaded, because GetBuffer returns null for one that did not. The same
    // holds for Frequency and Position.
    static int32_t Volume(const CNSound& sound)
    {
        // The tests expect attenuations from -7000 to 0, so a GetVolume that writes nothing leaves
        // 1 and fails the comparison.
        int32_t volume = 1;
        sound.GetBuffer()->GetVolume(&volume);
        return volume;
    }
    static uint32_t Frequency(const CNSound& sound)
    {
        uint32_t hertz = 0;
        sound.GetBuffer()->GetFrequency(&hertz);
        return hertz;
    }
    static uint32_t Position(const CNSound& sound)
    {
        uint32_t position = 0;
        sound.GetBuffer()->GetCurrentPosition(&position);
        return position;
    }

    // The sounds are locals of the test bodies, so they are destroyed before this member, whose
    // address they were given.
    plat::SoundDevice device;
};

// Compares addresses without following them, so it can also be asked about a sound that has been
// destroyed.
bool IsLive(const CNSound* sound)
{
    const auto& live = GetLiveSounds();
    return std::find(live.begin(), live.end(), sound) != live.end();
}
} // namespace

TEST_F(NSoundTest, MadeSoundHoldsItsFileAtTheLiveVolume)
{
    auto sound = Make("hit.wav");
    ASSERT_TRUE(sound->IsLoaded());
    EXPECT_TRUE(IsLive(sound.get()));
    EXPECT_EQ(sound->GetTypeName(), "CNSound_Data\\Sounds\\hit.wav");
    EXPECT_EQ(sound->stamp, -1);
    EXPECT_EQ(sound->GetBuffer()->Bytes(), soundtest::Ramp(16));
    EXPECT_EQ(sound->GetBuffer()->Description().flags, 0xA0u);
    EXPECT_EQ(sound->GetBaseFrequency(), 8000u);
    EXPECT_EQ(Volume(*sound), -7000) << "the live volume starts at 0";

    // Changes the sounds already made and sets the starting volume for those made afterwards, so
    // `later` reaches 0 without a call of its own.
    SetAllSoundsVolume(1.0f);
    EXPECT_EQ(Volume(*sound), 0);
    auto later = Make("later.wav");
    EXPECT_EQ(Volume(*later), 0);
    later->SetVolume(0.5f);
    EXPECT_EQ(Volume(*later), -437);
    EXPECT_EQ(GetAllSoundsVolume(), 1.0f) << "a sound's own volume is not stored";
}

TEST_F(NSoundTest, DestroyedSoundLeavesTheLiveList)
{
    auto kept = Make("kept.wav");
    auto gone = Make("gone.wav");
    // Taken before the reset, which leaves `gone` null and the address out of reach.
    const CNSound* address = gone.get();
    gone.reset();
    EXPECT_FALSE(IsLive(address));
    SetAllSoundsVolume(0.5f); // would touch freed memory if the entry stayed
    EXPECT_EQ(Volume(*kept), -437);
}

// The flag is compared with 1 and not tested for being non-zero: 2 and -1 give the same plain
// buffer as 0. The flags of the two kinds differ by the bit 0x10.
TEST_F(NSoundTest, ThreeDControlOnlyForFlagOne)
{
    struct Case
    {
        int32_t is3D;
        int32_t bitrate;
        uint32_t flags;
        plat::Sound3DAlgorithm algorithm;
        bool has3D;
    };
    const Case cases[] = {
        {0, 16, 0xA0, plat::Sound3DAlgorithm::Default, false},
        {1, 16, 0xB0, plat::Sound3DAlgorithm::HrtfFull, true},
        {1, 32, 0xB0, plat::Sound3DAlgorithm::HrtfLight, true},
        {2, 16, 0xA0, plat::Sound3DAlgorithm::Default, false},
        {-1, 16, 0xA0, plat::Sound3DAlgorithm::Default, false},
    };
    for (const Case& c : cases)
    {
        // Set before the sound is made, because the algorithm is chosen at creation: with 3D on,
        // 16 gives HrtfFull and 32 gives HrtfLight.
        cfg::bitrate = c.bitrate;
        auto sound = Make("engine.wav", c.is3D);
        ASSERT_TRUE(sound->IsLoaded()) << c.is3D;
        EXPECT_EQ(sound->GetBuffer()->Description().flags, c.flags) << c.is3D;
        EXPECT_EQ(sound->GetBuffer()->Description().algorithm, c.algorithm) << c.is3D;
        EXPECT_EQ(sound->Get3DBuffer() != nullptr, c.has3D) << c.is3D;
        if (c.has3D)
        {
            EXPECT_EQ(sound->Get3DParams().mode, plat::kSound3DModeNormal);
            EXPECT_FALSE(sound->Get3DBuffer()->LastChangeDeferred());
        }
    }
}

// Whichever way the making fails, the constructor still yields an object. It has no buffer, is not
// on the live list, and its methods return 0 or do nothing, so callers may use it without checking
// IsLoaded first.
TEST_F(NSoundTest, UnmadeSoundIsReportedAndInert)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<CNSound>()> make;
        std::vector<std::string> fileReports; // before the device's report
    };
    const Case cases[] = {
        {"missing file",
         [this] { return std::make_unique<CNSound>(&device, "Data\\Sounds\\none.wav", 0); },
         {"Could not read the sound Data\\Sounds\\none.wav"}},
        {"stereo refused for 3D", [this] { return Make("stereo.wav", 1, 16, 16, 2); }, {}},
        {"refused by the device",
         [this]
         {
             // Armed inside the maker so that the single refusal falls on this sound's buffer and
             // is used up by it.
             device.RefuseCreations(1);
             return Make("plain.wav");
         },
         {}},
    };
    for (const Case& c : cases)
    {
        reports.clear();
        tags.clear();
        auto sound = c.make();
        EXPECT_FALSE(sound->IsLoaded()) << c.what;
        EXPECT_EQ(sound->GetBuffer(), nullptr) << c.what;
        EXPECT_FALSE(IsLive(sound.get())) << c.what;
        // The creation's own report comes last, after those about reading the file: the missing
        // file gives 1 + 1 = 2 reports, the other two cases give 1.
        ASSERT_EQ(reports.size(), c.fileReports.size() + 1) << c.what;
        EXPECT_EQ(std::vector<std::string>(reports.begin(), reports.end() - 1), c.fileReports);
        // Searching backwards from position 0 is a prefix test, so the line number that follows in
        // the message can change without breaking this.
        EXPECT_EQ(reports.back().rfind("DXError if Sound/NSound on line ", 0), 0u) << reports.back();
        EXPECT_EQ(tags.back(), 1);
        EXPECT_EQ(sound->Play(0, 0), 0);
        EXPECT_EQ(sound->Stop(), 0);
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_EQ(sound->SetVolume(1.0f), 0);
        sound->SetFrequencyScale(2.0f);
        sound->Rewind();
    }
}

TEST_F(NSoundTest, FrequencyScaleLastsUntilTheNextPlay)
{
    auto sound = Make("engine.wav", 0, 8, 4000);
    sound->SetFrequencyScale(2.0f);
    EXPECT_EQ(Frequency(*sound), 16000u);
    sound->SetFrequencyScale(0.33f);
    EXPECT_EQ(Frequency(*sound), 2640u);
    // 0.501f is slightly less than 0.501, so the exact product is about 4007.9999. Rounded to a
    // float it becomes 4008; formed in double and then truncated it would be 4007.
    sound->SetFrequencyScale(0.501f);
    EXPECT_EQ(Frequency(*sound), 4008u) << "the product is formed in float";
    // Play puts the base frequency back, so a scale has to be set again after each start.
    ASSERT_EQ(sound->Play(0, plat::kPlayLooping), plat::kOk);
    EXPECT_EQ(Frequency(*sound), 8000u);
    EXPECT_TRUE(sound->IsPlaying());

    // The refused change leaves the former 8000 in force and adds one report.
    sound->SetFrequencyScale(100.0f); // 800 kHz is beyond the device
    EXPECT_EQ(Frequency(*sound), 8000u);
    EXPECT_EQ(reports.size(), 1u);
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(NSoundTest, PlayPassesPriorityAndLoopFlagThenStopAndRewind)
{
    auto sound = Make("horn.wav", 0, 8, 8000); // one second
    ASSERT_EQ(sound->Play(3, 0), plat::kOk);
    EXPECT_EQ(sound->GetBuffer()->LastPriority(), 3u);
    now += 1500;
    EXPECT_FALSE(sound->IsPlaying()) << "a single play ends with the data";

    ASSERT_EQ(sound->Play(0, plat::kPlayLooping), plat::kOk);
    now += 1500;
    EXPECT_TRUE(sound->IsPlaying());
    // 1500 ms at 8000 bytes a second is 12000 bytes; less one full round of 8000, the cursor
    // stands at 4000.
    EXPECT_EQ(Position(*sound), 4000u);
    EXPECT_EQ(sound->Stop(), plat::kOk);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(Position(*sound), 4000u) << "stopping keeps the place";
    sound->Rewind();
    EXPECT_EQ(Position(*sound), 0u);
}

TEST_F(NSoundTest, DataClaimedBeyondTheFileEndsInSilence)
{
    // Each data chunk claims 16 bytes: the buffer has the claimed size, what the file lacks is
    // the format's silence, and a repeating fill starts the data over instead.
    struct Case
    {
        const char* name;
        uint16_t bits;
        size_t held;
        std::vector<uint8_t> once;
        std::vector<uint8_t> repeated;
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"short8.wav", 8, 10, join(soundtest::Ramp(10), std::vector<uint8_t>(6, 0x80)),
         join(soundtest::Ramp(10), soundtest::Ramp(6))},
        {"short16.wav", 16, 10, join(soundtest::Ramp(10), std::vector<uint8_t>(6, 0)),
         join(soundtest::Ramp(10), soundtest::Ramp(6))},
        {"empty8.wav", 8, 0, std::vector<uint8_t>(16, 0x80), std::vector<uint8_t>(16, 0x80)},
    };
    for (const Case& c : cases)
    {
        soundtest::Bytes inner;
        // The data chunk's header is written by hand so that its claimed size, 16, can differ from
        // the bytes that follow it.
        inner.Chunk("fmt ", soundtest::FormatBody(1, 1, 8000, c.bits)).Tag("data").U32(16);
        inner.Raw(soundtest::Ramp(c.held));
        soundtest::WriteFile(folder / "Data" / "Sounds" / c.name, soundtest::Riff(inner));
        CNSound sound(&device, std::string("Data\\Sounds\\") + c.name, 0);
        ASSERT_TRUE(sound.IsLoaded()) << c.name;
        EXPECT_EQ(sound.GetBuffer()->Bytes(), c.once) << c.name;
        // Refills the same buffer with repeating on: the 10 bytes held are followed by bytes 1 to
        // 6 again. The empty file has nothing to repeat, so its buffer stays silent both ways.
        EXPECT_EQ(sound.FillBuffer(true), 0);
        EXPECT_EQ(sound.GetBuffer()->Bytes(), c.repeated) << c.name;
    }
}

TEST_F(NSoundTest, LostBufferIsRestoredRefilledAndRewound)
{
    auto sound = Make("hit.wav", 0, 8, 8000);
    sound->Play(0, 0);
    now += 250;
    EXPECT_EQ(Position(*sound), 2000u);
    sound->GetBuffer()->MakeLost();
    // Two refusals cost two waits of 10 ms, and the third attempt succeeds. Play does all of this
    // itself and reports nothing, since the recovery worked.
    sound->GetBuffer()->RefuseRestores(2);

    ASSERT_EQ(sound->Play(0, 0), plat::kOk);
    EXPECT_EQ(sound->GetBuffer()->Bytes(), soundtest::Ramp(8000));
    EXPECT_EQ(Position(*sound), 0u);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(slept, std::vector<uint32_t>({10, 10}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(NSoundTest, RestoreGivesUpAfterAFewAttempts)
{
    auto sound = Make("hit.wav");
    sound->GetBuffer()->MakeLost();
    sound->GetBuffer()->RefuseRestores(1000000);

    // Starts as true so that RestoreBuffer has to write false for the check below to pass.
    bool restored = true;
    EXPECT_EQ(sound->RestoreBuffer(&restored), plat::kAudioBufferLost);
    EXPECT_FALSE(restored);
    // The wait comes between attempts, so there is one fewer than the attempts: none follows the
    // last.
    EXPECT_EQ(slept.size(), size_t(kRestoreAttempts - 1));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(sound->Play(0, 0), plat::kAudioBufferLost);
    EXPECT_FALSE(sound->IsPlaying());

    sound->GetBuffer()->RefuseRestores(0);
    EXPECT_EQ(sound->Play(0, 0), plat::kOk) << "the next play tries again";
    EXPECT_EQ(sound->GetBuffer()->Bytes(), soundtest::Ramp(16));
}

// The refill reads the file again, so a file that shrank since loading leaves a gap. The buffer
// keeps its 16 bytes and the gap is filled with silence for the sample size.
TEST_F(NSoundTest, DataMissingAtRefillBecomesSilence)
{
    // 8-bit silence is the middle value, 16-bit silence is zero.
    for (const auto& [bits, silence] : {std::pair<uint16_t, uint8_t>{8, 0x80}, {16, 0x00}})
    {
        auto sound = Make("cut.wav", 0, bits, 16);
        const auto path = folder / "Data" / "Sounds" / "cut.wav";
        // Cuts the file only after the sound has loaded: 16 - 10 = 6 data bytes remain for the
        // refill.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10);
        sound->GetBuffer()->MakeLost();
        sound->Play(0, 0);

        std::vector<uint8_t> expected = soundtest::Ramp(6);
        expected.resize(16, silence);
        EXPECT_EQ(sound->GetBuffer()->Bytes(), expected) << bits;
    }
}

// A claim of nearly 2 GB is cut down to the 10 bytes present, where the small claim of 16 in
// DataClaimedBeyondTheFileEndsInSilence kept its size. A corrupt header therefore cannot demand a
// huge buffer.
TEST_F(NSoundTest, ClaimedDataBeyondTheFileIsNotBuffered)
{
    soundtest::Bytes inner;
    inner.Chunk("fmt ", soundtest::FormatBody(1, 1, 8000, 8)).Tag("data").U32(0x7FFFFFF0);
    inner.Raw(soundtest::Ramp(10));
    soundtest::WriteFile(folder / "Data" / "Sounds" / "big.wav", soundtest::Riff(inner));
    // The path differs in case from the file written above, and the sound must still find it.
    CNSound sound(&device, "data\\sounds\\BIG.WAV", 0);
    ASSERT_TRUE(sound.IsLoaded());
    EXPECT_EQ(sound.GetDataSize(), 10u);
    EXPECT_EQ(sound.GetBuffer()->Bytes(), soundtest::Ramp(10));
}

TEST_F(NSoundTest, FailedLockLeavesTheBufferAsItWas)
{
    auto sound = Make("hit.wav");
    plat::SoundLock lock;
    ASSERT_EQ(sound->GetBuffer()->Lock(0, 16, &lock), plat::kOk);
    // A mark that differs from the file's first byte, 1, so the checks can tell an untouched
    // buffer from a refilled one.
    lock.first[0] = 0xEE;
    sound->GetBuffer()->Unlock(lock);

    sound->GetBuffer()->FailLocks(true);
    EXPECT_EQ(sound->FillBuffer(false), plat::kAudioInvalidCall);
    EXPECT_EQ(sound->GetBuffer()->Bytes()[0], 0xEE);
    sound->GetBuffer()->FailLocks(false);
    EXPECT_EQ(sound->FillBuffer(false), 0);
    EXPECT_EQ(sound->GetBuffer()->Bytes(), soundtest::Ramp(16));
    EXPECT_EQ(reports.size(), 1u);
}
