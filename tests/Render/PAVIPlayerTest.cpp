/*
 * Plays small generated videos through one or two players and checks what reaches the texture, the
 * texture entry, the sound stream and the error reports. The usual path is a file written under
 * root/Data/Video, Play to open it, Start or AddTask to run it, then steps of a chosen length that
 * move picture and sound on together. Time comes from the global FrameStep, so the expected frames
 * and byte counts can be worked out by hand. Bit depth and volume are global settings as well, and
 * the tests set them before the Play that should use them.
 */
#include "VideoPlayerFixture.h"

#include "Render/PAVIPlayer.h"
#include "core/PErrorLog.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "platform/audio/SoundDevice.h"
#include "platform/video/VideoResult.h"
#include "tests/platform/video/TestVideoFile.h"
#include "writers/PVideoWriter.h"

#include <algorithm>
#include <cstring>

namespace
{

using videotest::Rgb;

const Rgb kRed{220, 30, 30};
const Rgb kGreen{30, 200, 40};
const Rgb kBlue{20, 40, 230};
const Rgb kGrey{128, 128, 128};

// Adds a second player to the fixture, on the same sound device, so that the tests can tell what
// belongs to one player from what both share.
class VideoPlayerTest : public VideoPlayerFixture
{
  protected:
    void SetUp() override
    {
        VideoPlayerFixture::SetUp();
        player1 = std::make_unique<CPAVIPlayer>(&soundDevice, kSecondVideoPlayer);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order: player1 was built with a pointer to the fixture's sound
        // device, so it goes before the fixture takes its own parts down.
        player1.reset();
        VideoPlayerFixture::TearDown();
    }

    // "Data/Video/<name>" of the given size, one solid colour a frame at 10 frames a second.
    void MakeVideo(const std::string& name, int width, int height, std::vector<Rgb> colours,
                   int soundRate = 0)
    {
        // The length follows from the colours: {kRed, kGreen} makes two pictures, or 0.2 s. With a
        // soundRate of 0 the file has no track, and Play then makes no sound stream.
        videotest::VideoSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colours = std::move(colours);
        spec.soundRate = soundRate;
        const std::filesystem::path path = root / "Data" / "Video" / name;
        // The name may contain a folder of its own, so the parent of the whole path is created,
        // not just Data/Video.
        std::filesystem::create_directories(path.parent_path());
        // A failed ASSERT returns from this helper only. The test goes on and then fails at its
        // Play, with the name printed here to show which file was at fault.
        ASSERT_TRUE(videotest::WriteVideo(path.string(), spec)) << name;
    }

    std::string Read(const std::string& relative) const
    {
        // Binary mode keeps the bytes as they are, since callers cut the string at byte positions.
        // A file that can't be opened gives an empty string.
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CPTexture* Entry(const std::string& description) const
    {
        return textures->FindTexture(description);
    }

    // The colour at a pixel of the player's texture.
    static Rgb TexturePixel(const CPVideoPlayer& videoPlayer, int x, int y)
    {
        plat::Texture* texture = videoPlayer.GetVideoTexture();
        plat::LockedRect rect;
        EXPECT_EQ(texture->LockRect(0, rect, 0), plat::kOk);
        const auto* bits = static_cast<const uint8_t*>(rect.bits);
        // The bytes are copied while the lock is held, because the pointer is good only until
        // UnlockRect. Rows are pitch bytes apart, which may be more than the width needs, so the
        // size is pitch times the texture's height, not the video's.
        std::vector<uint8_t> copy(bits, bits + size_t(rect.pitch) * videoPlayer.GetTextureHeight());
        texture->UnlockRect(0);
        return videotest::PixelAt(copy, rect.pitch, texture->GetFormat(), x, y);
    }

    static int32_t Volume(const plat::SoundStream* sound)
    {
        // Starts at 1, a value no case expects (they are all 0 or below), so a GetVolume that
        // wrote nothing would show up as a mismatch.
        int32_t volume = 1;
        EXPECT_EQ(sound->GetVolume(&volume), plat::kOk);
        return volume;
    }

    static bool Playing(const plat::SoundStream* sound)
    {
        uint32_t status = 0;
        EXPECT_EQ(sound->GetStatus(&status), plat::kOk);
        return (status & plat::kBufferStatusPlaying) != 0;
    }

    // Sample n of the sound stream, read from its ring.
    static int16_t StreamSample(const plat::SoundStream& sound, uint64_t n)
    {
        int16_t sample = 0;
        // Sample n starts at byte n * 2 of the track, wrapped to the ring: with a capacity of
        // 32000, sample 16000 is at offset 0 again. The answer is sample n only while n is among
        // the last Capacity() bytes written; after that a later sample has taken its place.
        std::memcpy(&sample, sound.Bytes().data() + n * 2 % sound.Capacity(), 2);
        return sample;
    }

    // The sample the test writer puts at index n of a track written 800 samples a picture.
    static int16_t WrittenSample(uint64_t n)
    {
        // A ramp of 64 steps from -16000 to 15500 that starts afresh with each picture. As 800 is
        // not a multiple of 64, the ramp is cut short there: sample 799 is -500 and sample 800 is
        // -16000.
        return static_cast<int16_t>((static_cast<int>(n % 800) % 64 - 32) * 500);
    }

    // A ten-second video of 16 x 16 pictures with an 8000 Hz mono track: 160,000 bytes of sound.
    void MakeTenSecondVideo(const std::string& name)
    {
        videotest::VideoSpec spec;
        spec.width = 16;
        spec.height = 16;
        spec.frameCount = 100;
        spec.soundRate = 8000;
        std::filesystem::create_directories(root / "Data" / "Video");
        ASSERT_TRUE(videotest::WriteVideo((root / "Data" / "Video" / name).string(), spec));
    }

    // One player step of `seconds`.
    static void Step(CPVideoPlayer& videoPlayer, float seconds)
    {
        // Drives the player directly, with no task manager, so the player must have been started
        // by hand. FrameStep keeps this value until something sets it again.
        FrameStep = seconds;
        videoPlayer.Update();
    }

    // Shows its picture under the entry "video1", where the fixture's player uses "video".
    std::unique_ptr<CPAVIPlayer> player1;
};

} // namespace

// An exact power of two moves up to the next one, so 256 gives 512, and everything below 2,
// negatives included, gives 2. The texture sizes expected in the tests below rest on this rule.
TEST(VideoPlayer, NextPowerOfTwoIsStrictlyGreater)
{
    const std::pair<int32_t, int32_t> cases[] = {{-7, 2},    {0, 2},     {1, 2},     {2, 4},
                                                 {3, 4},     {240, 256}, {255, 256}, {256, 512},
                                                 {320, 512}, {480, 512}, {640, 1024}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(NextPowerOfTwo(n), expected) << n;
}

// The cases run on one player in turn, so each Play must replace the texture of the case before.
// The second case differs from the first in format alone, the third in size and format.
TEST_F(VideoPlayerTest, TextureSizeAndFormatFollowTheVideoAndTheBitSetting)
{
    struct Case
    {
        int width, height, bits;
        uint32_t textureWidth, textureHeight;
        plat::Format format;
    };
    const Case cases[] = {
        {320, 240, 16, 512, 256, plat::Format::R5G6B5},
        {320, 240, 32, 512, 256, plat::Format::X8R8G8B8},
        {256, 256, 16, 512, 512, plat::Format::R5G6B5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
                     std::to_string(c.bits));
        const std::string name =
            "v" + std::to_string(c.width) + "_" + std::to_string(c.bits) + ".avi";
        MakeVideo(name, c.width, c.height, {kRed});
        // Set before Play, which picks the texture format from it.
        cfg::screenBPP = c.bits;
        ASSERT_EQ(player->Play(name, true), plat::kOk);

        plat::Texture* texture = player->GetVideoTexture();
        ASSERT_NE(texture, nullptr);
        uint32_t width = 0, height = 0;
        ASSERT_EQ(texture->GetLevelSize(0, width, height), plat::kOk);
        EXPECT_EQ(width, c.textureWidth);
        EXPECT_EQ(height, c.textureHeight);
        EXPECT_EQ(texture->GetFormat(), c.format);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        EXPECT_EQ(texture->GetPool(), plat::Pool::Managed);
        EXPECT_EQ(player->GetTextureBits(), c.bits);
        // The source rectangle is the video's own size inside the larger texture: 320 x 240 of 512
        // x 256.
        EXPECT_EQ(player->GetSourceRect().right, c.width);
        EXPECT_EQ(player->GetSourceRect().bottom, c.height);
        // Play opens the file and makes the texture but shows no picture yet; the count goes up
        // with the first step.
        EXPECT_EQ(player->GetFrameState(), 0);

        // Every material whose texture is "video" shows the player's texture.
        CPTexture* entry = Entry("video");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetTexture(), texture);
        EXPECT_EQ(entry->GetDescription(), "VIDEO");
        // The player keeps ownership, so the entry must not release the texture when it is given
        // another or goes away itself.
        EXPECT_FALSE(entry->OwnsTexture());
    }
    EXPECT_EQ(device.LiveResourceCount(), 1u) << "each remade texture released the one before";
    EXPECT_TRUE(reports.empty());
}

TEST_F(VideoPlayerTest, VideosOfTheSameSizeShareTheTexture)
{
    // Both videos need a 64 x 32 texture at the same bit setting, which is what lets the second
    // Play keep the first one's.
    MakeVideo("a.avi", 40, 30, {kRed});
    MakeVideo("b.avi", 40, 30, {kBlue});
    ASSERT_EQ(player->Play("a.avi", true), plat::kOk);
    plat::Texture* first = player->GetVideoTexture();
    device.FailNext(plat::GfxOp::CreateTexture); // a second creation would fail the play
    ASSERT_EQ(player->Play("B.AVI", true), plat::kOk) << "names match without regard to case";
    EXPECT_EQ(player->GetVideoTexture(), first);
    EXPECT_EQ(device.LiveResourceCount(), 1u);
    EXPECT_TRUE(reports.empty());
}

// The entry shows a texture the player owns: whenever the player lets it go, the entry
// lets go too, so no material draws a freed texture.
TEST_F(VideoPlayerTest, TheVideoEntryNeverKeepsAReleasedTexture)
{
    CopyFixture("images/rgba5x3.png", "Data/Textures/video");
    // The reference keeps this entry alive through the whole test, even after the player is gone,
    // so what it shows can be checked at every stage.
    CPRef loaded = textures->GetTexture("video"); // an entry a material made earlier
    MakeVideo("small.avi", 32, 32, {kRed});
    MakeVideo("large.avi", 64, 64, {kRed});

    // The player takes over the existing entry instead of adding a second one, so materials that
    // already hold it show the video.
    ASSERT_EQ(player->Play("small.avi", true), plat::kOk);
    EXPECT_EQ(loaded.As<CPTexture>()->GetTexture(), player->GetVideoTexture());
    EXPECT_EQ(device.LiveResourceCount(), 1u) << "the entry's own texture was released";

    // The small video uses a 64 x 64 texture and the large one needs 128 x 128, so this Play has
    // to create one and meets the failure.
    device.FailNext(plat::GfxOp::CreateTexture);
    EXPECT_EQ(player->Play("large.avi", true), plat::kOutOfMemory);
    ASSERT_EQ(reports.size(), 1u);
    // rfind with position 0 tests only whether the text starts this way, which leaves the number
    // after it free to change.
    EXPECT_EQ(reports[0].rfind("DXError if Render/PAVIPlayer on line ", 0), 0u) << reports[0];
    EXPECT_EQ(player->GetVideoTexture(), nullptr);
    EXPECT_EQ(loaded.As<CPTexture>()->GetTexture(), nullptr);
    // The old texture is gone too, although its replacement was never made: a failed Play leaves
    // neither behind.
    EXPECT_EQ(device.LiveResourceCount(), 0u);

    // A failure is not lasting: the next Play makes the texture and fills the same entry again.
    ASSERT_EQ(player->Play("large.avi", true), plat::kOk);
    EXPECT_EQ(loaded.As<CPTexture>()->GetTexture(), player->GetVideoTexture());
    player.reset();
    EXPECT_EQ(loaded.As<CPTexture>()->GetTexture(), nullptr);
    EXPECT_EQ(device.LiveResourceCount(), 0u);
}

TEST_F(VideoPlayerTest, EachPlayerHasItsOwnEntryAndReportName)
{
    MakeVideo("a.avi", 16, 16, {kRed});
    ASSERT_EQ(player->Play("a.avi", true), plat::kOk);
    // The same file is open in both players at once, each with a texture of its own.
    ASSERT_EQ(player1->Play("a.avi"), plat::kOk);
    ASSERT_NE(Entry("video1"), nullptr);
    EXPECT_EQ(Entry("video1")->GetDescription(), "VIDEO1");
    EXPECT_EQ(Entry("video1")->GetTexture(), player1->GetVideoTexture());
    EXPECT_EQ(Entry("video")->GetTexture(), player->GetVideoTexture());
    EXPECT_NE(player->GetVideoTexture(), player1->GetVideoTexture());
    EXPECT_EQ(player->GetTypeName(), "CPAVIPlayer");
    EXPECT_EQ(player1->GetTypeName(), "CPAVIPlayer1");

    // The failing player's own name must appear in the report, so that a log tells the two apart.
    EXPECT_LT(player1->Play("absent.avi"), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("DXError if Render/PAVIPlayer1 on line ", 0), 0u) << reports[0];
}

TEST_F(VideoPlayerTest, SoundTrackVolumeFollowsTheVolumeLaw)
{
    MakeVideo("talk.avi", 16, 16, {kRed, kGreen}, 8000);
    MakeVideo("mute.avi", 16, 16, {kRed, kGreen});
    struct Case
    {
        const char* what;
        const char* file;
        float soundVolume;
        // The second player ignores noSound: the last case passes true and still gets its stream,
        // and IsNoSound answers false.
        bool second, noSound, hasBuffer;
        int32_t volume;
    };
    const Case cases[] = {
        {"with sound", "talk.avi", 0.5f, false, false, true, -437},
        {"full volume", "talk.avi", 1.0f, false, false, true, 0},
        {"no sound", "talk.avi", 0.5f, false, true, false, 0},
        {"no track", "mute.avi", 0.5f, false, false, false, 0},
        {"second player", "talk.avi", 0.25f, true, false, true, -2214},
        {"second player always plays the track", "talk.avi", 0.25f, true, true, true, -2214},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before Play, as the volume is read from the new stream before anything is started.
        cfg::soundVolume = c.soundVolume;
        CPAVIPlayer& used = c.second ? *player1 : *player;
        ASSERT_EQ(used.Play(c.file, c.noSound), plat::kOk);
        EXPECT_EQ(used.IsNoSound(), c.noSound && !c.second);
        // An ASSERT, because the lines below use the stream without testing it. In cases without a
        // buffer the volume in the table is not looked at.
        ASSERT_EQ(used.GetSoundStream() != nullptr, c.hasBuffer);
        if (!c.hasBuffer)
            continue;
        EXPECT_EQ(Volume(used.GetSoundStream()), c.volume);
        // Two pictures of 800 samples at 2 bytes each make 3200 bytes. That is less than the
        // buffer holds, so Play has already decoded the whole track.
        EXPECT_EQ(used.GetSoundStream()->Written(), 2u * 800 * 2) << "the track's samples";
        EXPECT_EQ(used.GetSoundStream()->Format().samplesPerSec, 8000u);

        ASSERT_TRUE(used.Start());
        EXPECT_TRUE(Playing(used.GetSoundStream()));
        used.Stop();
        EXPECT_FALSE(Playing(used.GetSoundStream()));
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(VideoPlayerTest, FilesThatCannotPlayAreReportedAndFailThenTheRunEndsAtOnce)
{
    MakeVideo("whole.avi", 32, 32, {kRed, kGreen, kBlue});
    const std::string whole = Read("Data/Video/whole.avi");
    // Twelve bytes are enough to begin like a video but hold no picture, while the next file has
    // nothing of a video in it. Both must give the same error.
    Write("Data/Video/cut.avi", whole.substr(0, 12));
    Write("Data/Video/words.avi", "not a video, only words");
    struct Case
    {
        const char* file;
        int32_t expected;
    };
    const Case cases[] = {
        {"absent.avi", plat::kVideoFileNotFound},
        {"cut.avi", plat::kVideoInvalidFile},
        {"words.avi", plat::kVideoInvalidFile},
    };
    CPTaskManager tasks;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(player->Play("whole.avi", false), plat::kOk);
        ASSERT_TRUE(player->Start());
        // The steps lead to 0.05 s and 0.15 s, so two pictures have been shown. The failing Play
        // then has something of the previous video to clear away.
        Step(*player, 0.05f);
        Step(*player, 0.1f);
        ASSERT_EQ(player->GetFrameState(), 2);

        // Drops whatever came before, so that the count of one below belongs to the failing Play
        // alone.
        reports.clear();
        // A failure is answered as one, never as the success code 0.
        EXPECT_EQ(player->Play(c.file, false), c.expected);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].rfind("DXError if Render/PAVIPlayer on line ", 0), 0u) << reports[0];
        EXPECT_EQ(player->GetSoundStream(), nullptr);
        EXPECT_EQ(player->GetFrameState(), 0) << "nothing of the previous video is kept";

        // The script starts the player anyway; its first step ends the run.
        player->SetPriority(400);
        // Adding the task sets the player running; there is no Start call here.
        ASSERT_TRUE(tasks.AddTask(CPRef(player.get())));
        FrameStep = 0.1f;
        tasks.RunFrame();
        EXPECT_FALSE(player->IsRunning());
        // A task that has stopped leaves the list in the following frame, so a second one is run.
        // Without it the next case would add a player that is still listed.
        tasks.RunFrame();
        EXPECT_FALSE(tasks.IsListed(player.get()));
        EXPECT_EQ(player->GetFrameState(), 0);
    }
}

TEST_F(VideoPlayerTest, NamesBeyondTheOldPathLimitPlay)
{
    const std::string folder(200, 'f');
    // The name is 305 characters long, before the folders in front of it are counted. Its two
    // parts stay below 255 each, the usual limit for a single file name. The backslash must find
    // the folder that MakeVideo wrote with a forward slash.
    const std::string name = folder + "\\" + std::string(100, 'n') + ".avi";
    MakeVideo(folder + "/" + std::string(100, 'n') + ".avi", 16, 16, {kRed});
    EXPECT_EQ(player->Play(name, true), plat::kOk);
    EXPECT_NE(player->GetVideoTexture(), nullptr);
    EXPECT_TRUE(reports.empty());
}

TEST_F(VideoPlayerTest, FramesReachTheTextureAtTheirTimesAndTheEndStopsTheProcess)
{
    cfg::screenBPP = 32;
    MakeVideo("four.avi", 40, 24, {kRed, kGreen, kBlue, kGrey}, 8000);
    ASSERT_EQ(player->Play("four.avi", false), plat::kOk);
    player->SetScriptFlag(1);
    CPTaskManager tasks;
    player->SetPriority(400);
    ASSERT_TRUE(tasks.AddTask(CPRef(player.get())));

    // Frames are due at 0.0, 0.1, 0.2 and 0.3 s; the last lasts until 0.4 s.
    struct Step
    {
        float frameStep;
        int frames;
        Rgb colour;
        bool running;
    };
    // The frames column counts pictures shown, not the position in the file. In the fourth row the
    // step goes from 0.15 s to 0.35 s, so the fourth picture is the third one shown.
    const Step steps[] = {
        {0.05f, 1, kRed, true},   // 0.05
        {0.02f, 1, kRed, true},   // 0.07: the same frame is not written again
        {0.08f, 2, kGreen, true}, // 0.15
        {0.2f, 3, kGrey, true},   // 0.35: the blue frame passed between two steps
        {0.1f, 3, kGrey, false},  // 0.45: the stream has ended
    };
    for (const Step& step : steps)
    {
        // The local struct Step hides the fixture's function of that name, and these steps go
        // through the task manager so that its removal of the player is covered too.
        FrameStep = step.frameStep;
        tasks.RunFrame();
        EXPECT_EQ(player->GetFrameState(), step.frames);
        EXPECT_TRUE(videotest::Near(TexturePixel(*player, 0, 0), step.colour));
        // With (0, 0) above, this is the opposite corner of the 40 x 24 picture, so a picture
        // written only in part would not pass. The texture itself is 64 x 32.
        EXPECT_TRUE(videotest::Near(TexturePixel(*player, 39, 23), step.colour));
        EXPECT_EQ(player->IsRunning(), step.running);
    }
    EXPECT_FALSE(Playing(player->GetSoundStream())) << "the end stops the sound track";
    tasks.RunFrame();
    EXPECT_FALSE(tasks.IsListed(player.get()));
    EXPECT_TRUE(reports.empty());
}

TEST_F(VideoPlayerTest, TruncatedVideoPlaysWhatItHoldsAndEnds)
{
    videotest::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 20;
    spec.soundRate = 8000;
    ASSERT_TRUE(videotest::WriteVideo((root / "whole.avi").string(), spec));
    const std::string whole = Read("whole.avi");
    // Half of the bytes still hold the start of the video and some pictures, so Play must accept
    // the file, unlike one cut after 12 bytes.
    Write("Data/Video/cut.avi", whole.substr(0, whole.size() / 2));

    ASSERT_EQ(player->Play("cut.avi", false), plat::kOk);
    CPTaskManager tasks;
    ASSERT_TRUE(tasks.AddTask(CPRef(player.get())));
    FrameStep = 0.1f;
    // The limit of 40 steps is 4 s, twice the length of the whole video. A player that never ended
    // would fail the check below instead of hanging the test.
    for (int frame = 0; frame < 40 && player->IsRunning(); ++frame)
        tasks.RunFrame();
    EXPECT_FALSE(player->IsRunning());
    // How many pictures fit in half the file depends on their encoded sizes, so only the bounds
    // are checked: at least one and fewer than the 20 written.
    EXPECT_GT(player->GetFrameState(), 0);
    EXPECT_LT(player->GetFrameState(), 20);
    EXPECT_TRUE(reports.empty());
}

// The sound track is decoded as the video plays: Play decodes two seconds of it, whatever the
// video's length, and each step tops the buffer up again with the samples that follow.
TEST_F(VideoPlayerTest, TheSoundTrackIsDecodedAsItPlaysAFewSecondsAhead)
{
    MakeTenSecondVideo("long.avi");
    ASSERT_EQ(player->Play("long.avi", false), plat::kOk);
    const plat::SoundStream* sound = player->GetSoundStream();
    ASSERT_NE(sound, nullptr);
    const uint64_t total = 160000;
    EXPECT_EQ(sound->Capacity(), 32000u) << "two seconds of 8000 Hz mono";
    EXPECT_EQ(sound->Written(), 32000u) << "Play decodes only what the buffer holds";

    ASSERT_TRUE(player->Start());
    // 250 steps are 12.5 s, enough for the ten-second video to end with room to spare.
    for (int frame = 1; frame <= 250 && player->IsRunning(); ++frame)
    {
        SCOPED_TRACE(frame);
        Step(*player, 0.05f);
        const uint64_t played = sound->Played();
        // The buffer is full after every step until less than its capacity is left to play. At 5
        // s, 80000 bytes are played and 32000 queued; at 9 s, 144000 are played and the last 16000
        // queued.
        ASSERT_EQ(sound->Queued(), std::min<uint64_t>(sound->Capacity(), total - played));
        // With nothing queued, last would lie before first and there would be no sample to
        // compare.
        if (sound->Queued() == 0)
            continue;
        // What is queued is the track's own samples, in order, across the ring's wrap.
        const uint64_t first = played / 2;
        // After the first step 800 bytes are played and 32800 written, so the queue runs from
        // sample 400 to sample 16399. The latter lies at byte 798, past the ring's wrap.
        const uint64_t last = sound->Written() / 2 - 1;
        for (uint64_t n : {first, (first + last) / 2, last})
            ASSERT_EQ(StreamSample(*sound, n), WrittenSample(n)) << "sample " << n;
    }
    EXPECT_FALSE(player->IsRunning()) << "the picture ended";
    EXPECT_EQ(sound->Written(), total) << "the whole track went through the buffer";
    EXPECT_EQ(sound->Starved(), 0u);
    EXPECT_FALSE(Playing(sound));
    // Steps of 0.05 s are shorter than a picture's 0.1 s, so none is passed over and all 100 are
    // counted.
    EXPECT_EQ(player->GetFrameState(), 100);
    EXPECT_TRUE(reports.empty());
}

TEST_F(VideoPlayerTest, PlayingAgainRestartsTheSoundTrack)
{
    MakeTenSecondVideo("long.avi");
    ASSERT_EQ(player->Play("long.avi", false), plat::kOk);
    ASSERT_TRUE(player->Start());
    for (int frame = 0; frame < 30; ++frame)
        Step(*player, 0.1f);
    // Three seconds at 16000 bytes each. This is more than the ring's 32000 bytes, so the ring has
    // wrapped before the video is played again.
    ASSERT_EQ(player->GetSoundStream()->Played(), 48000u);

    ASSERT_EQ(player->Play("long.avi", false), plat::kOk);
    // Fetched again, since the pointer from before the second Play may no longer be the player's
    // stream.
    const plat::SoundStream* sound = player->GetSoundStream();
    EXPECT_EQ(sound->Played(), 0u);
    EXPECT_EQ(sound->Written(), 32000u);
    for (uint64_t n : {0, 1, 799, 800, 15999})
        EXPECT_EQ(StreamSample(*sound, n), WrittenSample(n)) << "sample " << n;
    ASSERT_TRUE(player->Start());
    Step(*player, 0.5f);
    // Half a second is 8000 bytes played, and the step puts as many back, so the queue is full
    // again.
    EXPECT_EQ(sound->Played(), 8000u);
    EXPECT_EQ(sound->Queued(), 32000u);
    // The step passes several pictures but shows one. The count also proves that it began again
    // from 0 and not from the first run's pictures.
    EXPECT_EQ(player->GetFrameState(), 1);
    EXPECT_TRUE(reports.empty());
}

// A step longer than the sound read ahead (a level loading after a video, say) starves the
// sound; what fell due meanwhile is skipped, so from the next step on the sound is where the
// picture is and both end together, the track's end played.
TEST_F(VideoPlayerTest, AfterAStepLongerThanTheSoundAheadTheSoundCatchesUpWithThePicture)
{
    MakeTenSecondVideo("long.avi");
    ASSERT_EQ(player->Play("long.avi", false), plat::kOk);
    const plat::SoundStream* sound = player->GetSoundStream();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(player->Start());
    for (int frame = 0; frame < 40; ++frame)
        Step(*player, 0.05f);
    // At 2 s the stream has 2 s queued, so a step of 3 s runs past its end by a second.
    Step(*player, 3.0f);
    const uint64_t bytesPerSecond = 16000;
    // Before the long step 32000 bytes were played and 64000 written. About 80000 played after it
    // shows that the skipped stretch counts as played, which keeps byte positions in line with the
    // picture's time. A tenth of a second either way is allowed.
    EXPECT_NEAR(double(sound->Played()), 5.0 * bytesPerSecond, 0.1 * bytesPerSecond)
        << "the sound is where the picture is";
    for (int frame = 0; frame < 200 && player->IsRunning(); ++frame)
        Step(*player, 0.05f);
    ASSERT_FALSE(player->IsRunning()) << "the picture ended";

    // Skipped bytes count as written as well, so the total is the track's full length. The ring
    // ends up holding samples 64000 to 79999, which is why the samples compared below can still be
    // read.
    EXPECT_EQ(sound->Written(), 160000u) << "the track went through the buffer to its end";
    EXPECT_LE(sound->Written() - sound->Played(), bytesPerSecond / 10)
        << "what was written has played when the picture ends";
    // The track's last half second was written, not skipped.
    for (uint64_t n = 76000; n < 80000; n += 333)
        ASSERT_EQ(StreamSample(*sound, n), WrittenSample(n)) << "sample " << n;
    EXPECT_TRUE(reports.empty());
}

// A track whose channels or rate change mid-way is converted frame by frame into the format its
// buffer was made with at Play, and plays to its end, as long as the track is.
TEST_F(VideoPlayerTest, SoundTracksThatChangeChannelsOrRateMidWayPlayToTheirEnd)
{
    using videotest::SoundPart;
    struct Case
    {
        const char* file;
        const char* container;
        AVCodecID codec;
        std::vector<SoundPart> parts;
    };
    const Case cases[] = {
        {"mp2.avi", "avi", AV_CODEC_ID_MP2, {{44100, 2, 0.5}, {44100, 1, 0.5}, {44100, 2, 0.5}}},
        {"mp2.ts", "mpegts", AV_CODEC_ID_MP2, {{48000, 2, 0.5}, {48000, 1, 0.5}}},
        {"mp3.avi", "avi", AV_CODEC_ID_MP3, {{44100, 2, 0.5}, {22050, 1, 0.5}, {44100, 2, 0.5}}},
        {"aac.ts", "mpegts", AV_CODEC_ID_AAC, {{48000, 6, 0.5}, {48000, 2, 0.5}, {48000, 1, 0.5}}},
    };
    std::filesystem::create_directories(root / "Data" / "Video");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        videotest::VideoSpec spec;
        spec.width = 16;
        spec.height = 16;
        // Twenty pictures last 2 s and no track is longer than about 1.5 s, so the sound has time
        // to reach its end before the picture stops the player.
        spec.frameCount = 20;
        spec.container = c.container;
        spec.soundCodec = c.codec;
        spec.soundParts = c.parts;
        double trackSeconds = 0.0;
        ASSERT_TRUE(
            videotest::WriteVideo((root / "Data" / "Video" / c.file).string(), spec, trackSeconds));
        // The longest frame these codecs decode: 1152 samples at the lowest rate.
        double frameSeconds = 0.0;
        // The lowest rate gives the longest frame: with 22050 Hz among the parts it is 1152 /
        // 22050, about 0.052 s. This becomes the tolerance for the track's length.
        for (const SoundPart& part : c.parts)
            frameSeconds = std::max(frameSeconds, 1152.0 / part.rate);

        ASSERT_EQ(player->Play(c.file, false), plat::kOk);
        const plat::SoundStream* sound = player->GetSoundStream();
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->Format().samplesPerSec, uint32_t(c.parts[0].rate)) << "the first part's";
        // More than two channels are mixed down to two, so the track that opens with 6 gets a
        // stereo stream. The later parts must follow that format.
        EXPECT_EQ(sound->Format().channels, std::min(c.parts[0].channels, 2));
        ASSERT_TRUE(player->Start());
        for (int frame = 0; frame < 40 && player->IsRunning(); ++frame)
            Step(*player, 0.1f);
        EXPECT_FALSE(player->IsRunning());
        // Compared in seconds, not bytes, because the rate and channels of the stream differ from
        // case to case.
        const double written = double(sound->Written()) / sound->Format().avgBytesPerSec;
        EXPECT_NEAR(written, trackSeconds, frameSeconds);
    }
    EXPECT_TRUE(reports.empty());
}

// A sound track that cannot be decoded, or gets no buffer, is reported, and the picture plays
// alone from its first frame, as it plays without sound.
TEST_F(VideoPlayerTest, ASoundTrackThatCannotPlayIsReportedAndThePicturePlaysAlone)
{
    cfg::screenBPP = 32;
    MakeVideo("before.avi", 16, 16, {kRed, kGreen, kBlue, kGrey}, 8000);
    struct Case
    {
        const char* what;
        uint32_t rate;
        uint16_t channels, formatTag, bits;
        // True only in the last case, whose track is a good one: there the device makes the sound
        // fail, not the file.
        bool bufferRefused;
    };
    const Case cases[] = {
        {"1 Hz", 1, 1, 1, 16, false},
        {"99 Hz", 99, 1, 1, 16, false},
        {"200001 Hz", 200001, 1, 1, 16, false},
        {"9 channels", 8000, 9, 1, 16, false},
        {"an unknown format tag", 8000, 1, 0x4A7B, 16, false},
        {"0 bits", 8000, 1, 1, 0, false},
        {"a buffer the device refuses", 8000, 1, 1, 16, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPVideoFileSpec spec;
        spec.frames = 3;
        spec.soundRate = c.rate;
        spec.soundChannels = c.channels;
        spec.soundFormatTag = c.formatTag;
        spec.soundBits = c.bits;
        spec.soundSamples = 800;
        Write("Data/Video/undecodable.avi", videowriter::Avi(spec));

        ASSERT_EQ(player->Play("before.avi", false), plat::kOk);
        ASSERT_TRUE(player->Start());
        // Two steps of 0.15 s leave two pictures shown, so the checks after the next Play can tell
        // a fresh start from leftovers.
        Step(*player, 0.15f);
        Step(*player, 0.15f);
        ASSERT_EQ(player->GetFrameState(), 2);

        reports.clear();
        // Armed only after "before.avi" has its stream, so that the refusal meets the next Play
        // and isn't used up by this one.
        if (c.bufferRefused)
            soundDevice.RefuseCreations(1);
        // Unlike a file that can't be opened, a lost sound track leaves Play successful. The
        // report is then the only sign that something failed.
        EXPECT_EQ(player->Play("undecodable.avi", false), plat::kOk) << "the picture plays";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].rfind("DXError if Render/PAVIPlayer on line ", 0), 0u) << reports[0];
        EXPECT_EQ(player->GetSoundStream(), nullptr);
        // The 16 x 16 video before it had a texture 32 wide, so 16 also shows that the texture was
        // made anew.
        EXPECT_EQ(player->GetTextureWidth(), 16) << "the 8 x 8 picture's texture";
        EXPECT_EQ(Entry("video")->GetTexture(), player->GetVideoTexture());
        EXPECT_EQ(player->GetFrameState(), 0);

        ASSERT_TRUE(player->Start());
        Step(*player, 0.05f);
        EXPECT_EQ(player->GetFrameState(), 1);
        // The writer's pattern at (1, 1) of the first picture; later pictures are 40 brighter.
        EXPECT_TRUE(videotest::Near(TexturePixel(*player, 1, 1), Rgb{32, 20, 20}));
        EXPECT_TRUE(player->IsRunning());
        player->Stop();
    }
}
