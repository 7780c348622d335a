/*
 * Checks that CPSoundLoader reads sounds from the sounds folder, keeps a list of named ones, and
 * that StopAllSounds silences everything playing. Loading and listing are separate steps: Load
 * looks in the list first unless told to reload, but a sound enters it only through AddSound.
 * StopAllSounds covers both the loader's list and the live sounds that are not on it, and treats
 * the two differently.
 */
#include "Sound/PSoundLoader.h"
#include "Sound/NSound.h"
#include "platform/audio/AudioResult.h"
#include "tests/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class SoundLoaderTest : public soundtest::GameFolderTest
{
  protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        soundtest::WriteFile(folder / "data" / "SOUNDS" / "Boom.Wav",
                             soundtest::SimpleWave(1, 22050, 16, soundtest::Ramp(8)));
    }

    // For sounds loaded with 3D only, since Get3DBuffer is null for the others. The size field is
    // filled in before the call.
    static plat::Sound3DParams Params(const CPRef& sound)
    {
        plat::Sound3DParams params;
        params.size = plat::kSound3DParamsSize;
        sound.As<CNSound>()->Get3DBuffer()->GetAllParameters(&params);
        return params;
    }

    plat::SoundDevice device;
    // Declared after `device`, so it is destroyed before the device it points to.
    CPSoundLoader loader{&device};
};
} // namespace

TEST_F(SoundLoaderTest, LoadsFromTheSoundsFolderWhateverTheCase)
{
    CPRef sound = loader.Load("boom.wav", 0, false);
    ASSERT_TRUE(sound.IsValid());
    EXPECT_EQ(sound.As<CNSound>()->GetPath(), "Data\\Sounds\\boom.wav");
    EXPECT_TRUE(sound.As<CNSound>()->IsLoaded());
    EXPECT_EQ(sound.As<CNSound>()->Get3DBuffer(), nullptr);

    EXPECT_FALSE(loader.Load("missing.wav", 0, false).IsValid());
    EXPECT_FALSE(loader.Load("", 0, false).IsValid());
}

TEST_F(SoundLoaderTest, CachesOnlyWhatTheDriverListed)
{
    CPRef first = loader.Load("boom.wav", 0, false);
    CPRef second = loader.Load("boom.wav", 0, false);
    EXPECT_NE(first.Get(), second.Get()) << "the loader lists nothing by itself";
    EXPECT_TRUE(loader.GetSounds().empty());

    loader.AddSound("boom", first.As<CNSound>());
    EXPECT_EQ(loader.FindSound("boom").Get(), first.Get());
    EXPECT_FALSE(loader.FindSound("Boom").IsValid()) << "names match byte for byte";
    // No file is called plain `boom` yet, so this sound can only have come from the list.
    EXPECT_EQ(loader.Load("boom", 0, false).Get(), first.Get());

    // The reload below skips the list and reads from disk, so a file of exactly that name is
    // needed.
    soundtest::WriteFile(folder / "data" / "SOUNDS" / "boom",
                         soundtest::SimpleWave(1, 22050, 16, soundtest::Ramp(8)));
    CPRef reloaded = loader.Load("boom", 0, true);
    ASSERT_TRUE(reloaded.IsValid());
    EXPECT_NE(reloaded.Get(), first.Get());
    EXPECT_EQ(loader.FindSound("boom").Get(), first.Get()) << "a reload does not replace the entry";
}

TEST_F(SoundLoaderTest, ThreeDSoundsStartWithTheGameDistances)
{
    const CPRef flat = loader.Load("boom.wav", 0, false);
    const CPRef placed = loader.Load("boom.wav", 1, false);
    ASSERT_NE(placed.As<CNSound>()->Get3DBuffer(), nullptr);
    EXPECT_EQ(Params(placed).minDistance, 1.0f);
    EXPECT_EQ(Params(placed).maxDistance, 1000.0f);
    EXPECT_EQ(flat.As<CNSound>()->Get3DBuffer(), nullptr);
}

TEST_F(SoundLoaderTest, StopAllSilencesListedAndLiveSounds)
{
    CPRef listed = loader.Load("boom.wav", 0, false);
    CPRef unlisted = loader.Load("boom.wav", 0, false);
    loader.AddSound("boom", listed.As<CNSound>());
    // A name may be listed with no sound behind it, and StopAllSounds has to pass over it.
    loader.AddSound("nothing", nullptr);
    for (const CPRef& sound : {listed, unlisted})
        ASSERT_EQ(sound.As<CNSound>()->Play(0, plat::kPlayLooping), plat::kOk);
    // With 16-bit mono at 22050 Hz, 44 bytes past an 8-byte loop leave 44 - 40 = 4, a place that
    // is not the start.
    now += 1; // 44 bytes a millisecond round the 8-byte loop: both cursors leave the start

    StopAllSounds(&loader);
    uint32_t position = 0;
    listed.As<CNSound>()->GetBuffer()->GetCurrentPosition(&position);
    EXPECT_EQ(position, 0u) << "listed sounds are rewound";
    unlisted.As<CNSound>()->GetBuffer()->GetCurrentPosition(&position);
    EXPECT_NE(position, 0u) << "live sounds are only stopped";
    for (const CPRef& sound : {listed, unlisted})
        EXPECT_FALSE(sound.As<CNSound>()->IsPlaying());

    unlisted.As<CNSound>()->Play(0, 0);
    // Without a loader there is no list to walk, but the live sounds are still stopped.
    StopAllSounds(nullptr);
    EXPECT_FALSE(unlisted.As<CNSound>()->IsPlaying());
}
