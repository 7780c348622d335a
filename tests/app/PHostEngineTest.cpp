#include "app/PHostEngine.h"

#include "Render/PTexture.h"
#include "Sound/NSound.h"
#include "core/PSettings.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/video/TestVideoFile.h"

#include <gtest/gtest.h>

#include <filesystem>

// The host reads the game folder's config.cfg before it makes anything that reads settings,
// and puts the live sounds and the music at the configured volumes.
TEST(HostEngine, ReadsTheGameFoldersSettingsFirst)
{
    TempFolder folder;
    folder.Write("config.cfg", "screenWidth=1024\nsoundVolume=0.25\nmusicVolume=0.75\n");
    const auto previous = std::filesystem::current_path();
    const float previousVolume = GetAllSoundsVolume();
    std::filesystem::current_path(folder.Path(""));
    {
        CPHostEngine engine;
        EXPECT_EQ(cfg::screenWidth, 1024);
        EXPECT_FLOAT_EQ(GetAllSoundsVolume(), 0.25f);
        EXPECT_FLOAT_EQ(cfg::musicVolume, 0.75f);
    }
    std::filesystem::current_path(previous);
    SetAllSoundsVolume(previousVolume);
    cfg::ResetToDefaults();
}

// Scripts reach the game data through its global while the host lives, and never after.
TEST(HostEngine, MakesTheGameDataGlobal)
{
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path(""));
    {
        CPHostEngine engine;
        EXPECT_EQ(GetGameData(), &engine.gameData);
    }
    EXPECT_EQ(GetGameData(), nullptr);
    std::filesystem::current_path(previous);
    cfg::ResetToDefaults();
}

// Both video players are the engine's, playing onto its texture manager and sound device.
TEST(HostEngine, MakesBothVideoPlayers)
{
    TempFolder folder;
    videotest::VideoSpec spec;
    spec.colours = {{255, 0, 0}};
    spec.soundRate = 8000;
    std::filesystem::create_directories(folder.Path("Data/Video"));
    ASSERT_TRUE(videotest::WriteVideo(folder.Path("Data/Video/intro.avi"), spec));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path(""));
    {
        CPHostEngine engine;
        EXPECT_EQ(GetVideoPlayer(), &engine.video);
        EXPECT_EQ(GetVideoPlayer1(), &engine.video1);
        ASSERT_EQ(engine.video.Play("intro.avi", false), 0);
        ASSERT_EQ(engine.video1.Play("intro.avi"), 0);
        EXPECT_EQ(engine.textures.FindTexture("video")->GetTexture(),
                  engine.video.GetVideoTexture());
        EXPECT_EQ(engine.textures.FindTexture("video1")->GetTexture(),
                  engine.video1.GetVideoTexture());
        EXPECT_EQ(engine.video.GetDevice(), &engine.device);
        EXPECT_NE(engine.video.GetSoundTrack(), nullptr);
        EXPECT_NE(engine.video1.GetSoundTrack(), nullptr);
    }
    EXPECT_EQ(GetVideoPlayer(), nullptr);
    EXPECT_EQ(GetVideoPlayer1(), nullptr);
    std::filesystem::current_path(previous);
    cfg::ResetToDefaults();
}
