#include "RenderFixture.h"

#include "Render/PAVIPlayer.h"
#include "core/PErrorLog.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "platform/audio/SoundDevice.h"
#include "platform/video/VideoResult.h"
#include "tests/platform/video/TestVideoFile.h"

namespace
{

using videotest::Rgb;

const Rgb kRed{220, 30, 30};
const Rgb kGreen{30, 200, 40};
const Rgb kBlue{20, 40, 230};
const Rgb kGrey{128, 128, 128};

class VideoPlayerTest : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        GetErrorLog()->SetSink([this](int32_t, const std::string& text)
                               { reports.push_back(text); });
        player = std::make_unique<CPAVIPlayer>(&soundDevice, kFirstVideoPlayer);
        player1 = std::make_unique<CPAVIPlayer>(&soundDevice, kSecondVideoPlayer);
    }

    void TearDown() override
    {
        player.reset();
        player1.reset();
        GetErrorLog()->SetSink({});
        FrameStep = 0.0f;
        RenderTest::TearDown();
    }

    // "Data/Video/<name>" of the given size, one solid colour a frame at 10 frames a second.
    void MakeVideo(const std::string& name, int width, int height, std::vector<Rgb> colours,
                   int soundRate = 0)
    {
        videotest::VideoSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colours = std::move(colours);
        spec.soundRate = soundRate;
        const std::filesystem::path path = root / "Data" / "Video" / name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(videotest::WriteVideo(path.string(), spec)) << name;
    }

    std::string Read(const std::string& relative) const
    {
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
        std::vector<uint8_t> copy(bits, bits + size_t(rect.pitch) * videoPlayer.GetTextureHeight());
        texture->UnlockRect(0);
        return videotest::PixelAt(copy, rect.pitch, texture->GetFormat(), x, y);
    }

    static int32_t Volume(const plat::SoundBuffer* buffer)
    {
        int32_t volume = 1;
        EXPECT_EQ(buffer->GetVolume(&volume), plat::kOk);
        return volume;
    }

    plat::SoundDevice soundDevice;
    std::unique_ptr<CPAVIPlayer> player;
    std::unique_ptr<CPAVIPlayer> player1;
    std::vector<std::string> reports;
};

} // namespace

TEST(VideoPlayer, NextPowerOfTwoIsStrictlyGreater)
{
    const std::pair<int32_t, int32_t> cases[] = {{-7, 2},    {0, 2},     {1, 2},     {2, 4},
                                                 {3, 4},     {240, 256}, {255, 256}, {256, 512},
                                                 {320, 512}, {480, 512}, {640, 1024}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(NextPowerOfTwo(n), expected) << n;
}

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
        EXPECT_EQ(player->GetSourceRect().right, c.width);
        EXPECT_EQ(player->GetSourceRect().bottom, c.height);
        EXPECT_EQ(player->GetFrameState(), 0);

        // Every material whose texture is "video" shows the player's texture.
        CPTexture* entry = Entry("video");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetTexture(), texture);
        EXPECT_EQ(entry->GetDescription(), "VIDEO");
        EXPECT_FALSE(entry->OwnsTexture());
    }
    EXPECT_EQ(device.LiveResourceCount(), 1u) << "each remade texture released the one before";
    EXPECT_TRUE(reports.empty());
}

TEST_F(VideoPlayerTest, VideosOfTheSameSizeShareTheTexture)
{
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
    CPRef loaded = textures->GetTexture("video"); // an entry a material made earlier
    MakeVideo("small.avi", 32, 32, {kRed});
    MakeVideo("large.avi", 64, 64, {kRed});

    ASSERT_EQ(player->Play("small.avi", true), plat::kOk);
    EXPECT_EQ(loaded.As<CPTexture>()->GetTexture(), player->GetVideoTexture());
    EXPECT_EQ(device.LiveResourceCount(), 1u) << "the entry's own texture was released";

    device.FailNext(plat::GfxOp::CreateTexture);
    EXPECT_EQ(player->Play("large.avi", true), plat::kOutOfMemory);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("DXError if Render/PAVIPlayer on line ", 0), 0u) << reports[0];
    EXPECT_EQ(player->GetVideoTexture(), nullptr);
    EXPECT_EQ(loaded.As<CPTexture>()->GetTexture(), nullptr);
    EXPECT_EQ(device.LiveResourceCount(), 0u);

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
    ASSERT_EQ(player1->Play("a.avi"), plat::kOk);
    ASSERT_NE(Entry("video1"), nullptr);
    EXPECT_EQ(Entry("video1")->GetDescription(), "VIDEO1");
    EXPECT_EQ(Entry("video1")->GetTexture(), player1->GetVideoTexture());
    EXPECT_EQ(Entry("video")->GetTexture(), player->GetVideoTexture());
    EXPECT_NE(player->GetVideoTexture(), player1->GetVideoTexture());
    EXPECT_EQ(player->GetTypeName(), "CPAVIPlayer");
    EXPECT_EQ(player1->GetTypeName(), "CPAVIPlayer1");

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
        cfg::soundVolume = c.soundVolume;
        CPAVIPlayer& used = c.second ? *player1 : *player;
        ASSERT_EQ(used.Play(c.file, c.noSound), plat::kOk);
        EXPECT_EQ(used.IsNoSound(), c.noSound && !c.second);
        ASSERT_EQ(used.GetSoundTrack() != nullptr, c.hasBuffer);
        if (!c.hasBuffer)
            continue;
        EXPECT_EQ(Volume(used.GetSoundTrack()), c.volume);
        EXPECT_EQ(used.GetSoundTrack()->Bytes().size(), 2u * 800 * 2) << "the track's samples";
        EXPECT_EQ(used.GetSoundTrack()->Description().format->samplesPerSec, 8000u);

        uint32_t status = 0;
        ASSERT_TRUE(used.Start());
        used.GetSoundTrack()->GetStatus(&status);
        EXPECT_EQ(status & plat::kBufferStatusPlaying, plat::kBufferStatusPlaying);
        used.Stop();
        used.GetSoundTrack()->GetStatus(&status);
        EXPECT_EQ(status & plat::kBufferStatusPlaying, 0u);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(VideoPlayerTest, FilesThatCannotPlayAreReportedAndFailThenTheRunEndsAtOnce)
{
    MakeVideo("whole.avi", 32, 32, {kRed, kGreen, kBlue});
    const std::string whole = Read("Data/Video/whole.avi");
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
        reports.clear();
        // A failure is answered as one, never as the success code 0.
        EXPECT_EQ(player->Play(c.file, false), c.expected);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].rfind("DXError if Render/PAVIPlayer on line ", 0), 0u) << reports[0];
        EXPECT_EQ(player->GetSoundTrack(), nullptr);

        // The script starts the player anyway; its first step ends the run.
        player->SetPriority(400);
        ASSERT_TRUE(tasks.AddTask(CPRef(player.get())));
        FrameStep = 0.1f;
        tasks.RunFrame();
        EXPECT_FALSE(player->IsRunning());
        tasks.RunFrame();
        EXPECT_FALSE(tasks.IsListed(player.get()));
        EXPECT_EQ(player->GetFrameState(), 0);
    }
}

TEST_F(VideoPlayerTest, NamesBeyondTheOldPathLimitPlay)
{
    const std::string folder(200, 'f');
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
    const Step steps[] = {
        {0.05f, 1, kRed, true},   // 0.05
        {0.02f, 1, kRed, true},   // 0.07: the same frame is not written again
        {0.08f, 2, kGreen, true}, // 0.15
        {0.2f, 3, kGrey, true},   // 0.35: the blue frame passed between two steps
        {0.1f, 3, kGrey, false},  // 0.45: the stream has ended
    };
    for (const Step& step : steps)
    {
        FrameStep = step.frameStep;
        tasks.RunFrame();
        EXPECT_EQ(player->GetFrameState(), step.frames);
        EXPECT_TRUE(videotest::Near(TexturePixel(*player, 0, 0), step.colour));
        EXPECT_TRUE(videotest::Near(TexturePixel(*player, 39, 23), step.colour));
        EXPECT_EQ(player->IsRunning(), step.running);
    }
    uint32_t status = 1;
    player->GetSoundTrack()->GetStatus(&status);
    EXPECT_EQ(status & plat::kBufferStatusPlaying, 0u) << "the end stops the sound track";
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
    Write("Data/Video/cut.avi", whole.substr(0, whole.size() / 2));

    ASSERT_EQ(player->Play("cut.avi", false), plat::kOk);
    CPTaskManager tasks;
    ASSERT_TRUE(tasks.AddTask(CPRef(player.get())));
    FrameStep = 0.1f;
    for (int frame = 0; frame < 40 && player->IsRunning(); ++frame)
        tasks.RunFrame();
    EXPECT_FALSE(player->IsRunning());
    EXPECT_GT(player->GetFrameState(), 0);
    EXPECT_LT(player->GetFrameState(), 20);
    EXPECT_TRUE(reports.empty());
}
