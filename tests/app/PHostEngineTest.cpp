#include "app/PHostEngine.h"

#include "Sound/NSound.h"
#include "core/PSettings.h"
#include "tests/core/TempFolder.h"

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
