/*
 * Checks CPSoundManager, which loads and looks up sounds through its loader, places 3D sounds, and
 * passes volume changes on to both the settings and whatever is playing them. Placement and
 * distances are static calls that act on the sound handed in. The music player is reached through
 * a global pointer, so it may be absent when a volume is set.
 */
#include "Sound/PSoundManager.h"
#include "Sound/NSound.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundLoader.h"
#include "core/PSettings.h"
#include "tests/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class SoundManagerTest : public soundtest::GameFolderTest
{
  protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        SetAllSoundsVolume(0.0f);
        soundtest::WriteFile(folder / "Data" / "Sounds" / "slam.wav",
                             soundtest::SimpleWave(1, 11025, 8, soundtest::Ramp(8)));
    }
    void TearDown() override
    {
        // The volume test points this global at a CPMusic of its own, which is gone by now, so it
        // is cleared before another test can use it.
        SetMusicPlayer(nullptr);
        cfg::ResetToDefaults();
        GameFolderTest::TearDown();
    }

    static plat::Sound3DParams Params(const CPRef& sound)
    {
        plat::Sound3DParams params;
        params.size = plat::kSound3DParamsSize;
        sound.As<CNSound>()->Get3DBuffer()->GetAllParameters(&params);
        return params;
    }

    plat::SoundDevice device;
    CPSoundLoader loader{&device};
    // Members are built in this order, each on the one before, and destroyed in reverse.
    CPSoundManager manager{&loader};
};
} // namespace

TEST_F(SoundManagerTest, FindsRegisteredSoundsAndLoadsThroughItsLoader)
{
    CPRef loaded = manager.LoadSound("SLAM.WAV", 0, false);
    ASSERT_TRUE(loaded.IsValid());
    // Loading does not register: the name is found only after RegisterSound. A name registered
    // with null looks the same as an unknown one.
    EXPECT_FALSE(manager.GetSound("slam").IsValid());

    manager.RegisterSound("slam", loaded.As<CNSound>());
    EXPECT_EQ(manager.GetSound("slam").Get(), loaded.Get());
    manager.RegisterSound("empty", nullptr);
    EXPECT_FALSE(manager.GetSound("empty").IsValid());
}

TEST_F(SoundManagerTest, PlacesOnlySoundsWithThreeDControl)
{
    CPRef placed = manager.LoadSound("slam.wav", 1, false);
    // The first three numbers are the position and the last three the velocity, so position.y is 2
    // and velocity.z is 6.
    CPSoundManager::SetSoundPosition(placed, 1, 2, 3, 4, 5, 6);
    CPSoundManager::SetDistances(placed, 2.5f, 80.0f);
    const plat::Sound3DParams params = Params(placed);
    EXPECT_EQ(params.position.y, 2.0f);
    EXPECT_EQ(params.velocity.z, 6.0f);
    EXPECT_EQ(params.minDistance, 2.5f);
    EXPECT_EQ(params.maxDistance, 80.0f);
    EXPECT_FALSE(placed.As<CNSound>()->Get3DBuffer()->LastChangeDeferred());
    EXPECT_EQ(placed.As<CNSound>()->Get3DParams().position.x, 1.0f) << "the record follows";
    EXPECT_FALSE(placed.As<CNSound>()->IsPlaying()) << "placing does not play";

    CPRef flat = manager.LoadSound("slam.wav", 0, false);
    // A sound without 3D control and an empty reference are both passed over in silence, so
    // callers need not check first.
    CPSoundManager::SetSoundPosition(flat, 1, 2, 3, 4, 5, 6);
    CPSoundManager::SetSoundPosition(CPRef(), 1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SoundManagerTest, VolumesGoToTheSettingsAndTheirTargets)
{
    CPRef first = manager.LoadSound("slam.wav", 0, false);
    // One plain and one 3D sound, to show that the volume reaches both kinds.
    CPRef second = manager.LoadSound("slam.wav", 1, false);
    manager.SetSoundVolume(0.5f);
    EXPECT_EQ(cfg::soundVolume, 0.5f);
    for (const CPRef& sound : {first, second})
    {
        int32_t volume = 0;
        sound.As<CNSound>()->GetBuffer()->GetVolume(&volume);
        EXPECT_EQ(volume, -437);
    }

    manager.SetMusicVolume(0.25f); // no player yet: only the setting changes
    EXPECT_EQ(cfg::musicVolume, 0.25f);
    CPMusic music;
    SetMusicPlayer(&music);
    manager.SetMusicVolume(0.5f);
    EXPECT_EQ(cfg::musicVolume, 0.5f);
    // The player stores the volume even though it has no track yet.
    EXPECT_EQ(music.GetVolume(), 0.5f);
}
