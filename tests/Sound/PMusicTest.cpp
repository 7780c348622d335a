/*
 * Checks CPMusic, the music player that is also a task: Play prepares a track from the music
 * folder in a plat::MusicGraph, Start runs it, and Update notices its end and either stops or
 * begins again. A looping track starts itself inside Play, while a single one waits for Start or
 * for being added to a task manager. The fixture writes one track of two seconds, and the tests
 * move `now` in milliseconds to reach its end. State, position and volume are read from the graph.
 */
#include "Sound/PMusic.h"
#include "core/PTaskManager.h"
#include "platform/audio/AudioResult.h"
#include "tests/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The folder is written as DATA/music and the file as Theme.wav, while the tests ask for other
// spellings, so the lookup must ignore case.
class MusicTest : public soundtest::GameFolderTest
{
  protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        // Two seconds at 8000 bytes a second.
        soundtest::WriteFile(folder / "DATA" / "music" / "Theme.wav",
                             soundtest::SimpleWave(1, 8000, 8, std::vector<uint8_t>(16000)));
    }

    // Needs a prepared track, since it reads the volume from the graph and not the one stored in
    // the player.
    static int32_t Volume(CPMusic& music)
    {
        int32_t volume = 1;
        EXPECT_EQ(music.GetGraph()->GetVolume(&volume), plat::kOk);
        return volume;
    }

    CPMusic music;
};
} // namespace

TEST_F(MusicTest, PreparesTheTrackAtTheStoredVolume)
{
    EXPECT_EQ(music.SetVolume(0.5f), 0) << "no track yet: the volume is only stored";
    ASSERT_EQ(music.Play("theme.WAV", 0), plat::kOk);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.GetName(), "theme.WAV");
    EXPECT_EQ(music.GetLoop(), 0);
    EXPECT_EQ(Volume(music), -437);
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Stopped) << "Play does not run it";

    music.SetVolume(1.0f);
    EXPECT_EQ(Volume(music), 0);
    music.SetVolume(-3.0f);
    EXPECT_EQ(Volume(music), -7000) << "out-of-range volumes are clamped";
    EXPECT_TRUE(reports.empty());
}

// A failed Play still drops the track before it: the player keeps the new name but no longer
// counts as playing. Start, Update and Stop must then cope with having no graph.
TEST_F(MusicTest, TracksThatCannotBePreparedFailAndKeepTheName)
{
    struct Case
    {
        const char* what;
        std::string name;
        bool refuseGraph;
    };
    const Case cases[] = {
        {"missing file", "absent.mp3", false},
        {"no graph", "theme.wav", true},
    };
    for (const Case& c : cases)
    {
        // A good track comes first in each case, so IsPlaying turning false shows that the failure
        // discarded it.
        ASSERT_EQ(music.Play("theme.wav", 0), plat::kOk);
        reports.clear();
        if (c.refuseGraph)
            plat::MusicGraph::RefuseCreations(1);
        EXPECT_EQ(music.Play(c.name, 0), 0) << c.what;
        EXPECT_FALSE(music.IsPlaying()) << c.what;
        EXPECT_EQ(music.GetName(), c.name) << c.what;
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0].rfind("DXError if Sound/PMusic on line ", 0), 0u) << reports[0];
        EXPECT_TRUE(music.Start()) << c.what << ": starting without a track is harmless";
        music.Update();
        music.Stop();
    }
}

TEST_F(MusicTest, SecondPlayDiscardsTheFirstTrack)
{
    ASSERT_EQ(music.Play("theme.wav", 0), plat::kOk);
    ASSERT_TRUE(music.Start());
    // Moves the first track to 500 ms, so a position of 0 afterwards can only belong to a fresh
    // graph.
    now += 500;
    ASSERT_EQ(music.Play("theme.wav", 0), plat::kOk);
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Stopped);
    EXPECT_EQ(music.GetGraph()->GetPosition(), 0u);
}

TEST_F(MusicTest, ProcessPlaysOnceOrLoops)
{
    ASSERT_EQ(music.Play("theme.wav", 0), plat::kOk);
    ASSERT_TRUE(music.Start());
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Running);
    // One millisecond short of the track's 2000, so this Update must leave it running and the next
    // one must end it.
    now += 1999;
    music.Update();
    EXPECT_TRUE(music.IsRunning());
    now += 1;
    music.Update();
    EXPECT_FALSE(music.IsRunning()) << "a single play ends the process";
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Stopped);

    ASSERT_EQ(music.Play("theme.wav", 1), plat::kOk);
    EXPECT_EQ(music.GetLoop(), 1);
    EXPECT_TRUE(music.IsRunning()) << "a looping track starts itself";
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Running);
    now += 2000;
    // The restart happens in Update, at the 2000 ms mark; 700 ms later the position is 700, not
    // 2700.
    music.Update();
    EXPECT_TRUE(music.IsRunning());
    now += 700;
    EXPECT_EQ(music.GetGraph()->GetPosition(), 700u) << "looping starts the track again";

    music.Suspend();
    // Time passing while suspended must not count, so the position stays at 700.
    now += 1000;
    EXPECT_EQ(music.GetGraph()->GetPosition(), 700u);
    music.Resume();
    music.Stop();
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Stopped);
    EXPECT_FALSE(music.IsRunning());
}

// Files exist for both lengths, so the second failure comes from the path's length: 11 + 249 =
// 260, one over the limit.
TEST_F(MusicTest, PathLongerThanTheLimitIsNotRendered)
{
    // "Data\Music\" is 11 characters: a 248-character name fills the 259 exactly.
    for (size_t length : {248u, 249u})
        soundtest::WriteFile(folder / "DATA" / "music" / std::string(length, 'x'),
                             std::vector<uint8_t>(64, 1));
    EXPECT_EQ(music.Play(std::string(248, 'x'), 0), plat::kOk);
    EXPECT_EQ(music.Play(std::string(249, 'x'), 0), 0);
    EXPECT_FALSE(music.IsPlaying());
}

TEST_F(MusicTest, ScriptOrderOfCallsPlaysEveryTrack)
{
    // Scripts prepare a single-play track and then add the player as a task; a looping track
    // is only prepared.
    CPTaskManager tasks;
    // Starting by AddTask goes through this manager. It is a local, so the global pointer is
    // cleared before the test ends.
    SetTaskManager(&tasks);
    ASSERT_EQ(music.Play("theme.wav", 0), plat::kOk);
    ASSERT_TRUE(tasks.AddTask(CPRef(&music)));
    now += 500;
    tasks.RunFrame();

    ASSERT_EQ(music.Play("theme.wav", 0), plat::kOk);
    EXPECT_TRUE(tasks.AddTask(CPRef(&music))) << "a new track is not refused as running";
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Running);
    // Adding the same player again does not list it twice.
    EXPECT_EQ(tasks.GetCount(), 1u);

    ASSERT_EQ(music.Play("theme.wav", 1), plat::kOk);
    EXPECT_TRUE(tasks.IsListed(&music));
    // Five frames of 1000 ms make 5000 ms; the 2000 ms track comes round at 2000 and 4000, which
    // leaves 1000.
    for (int frame = 0; frame < 5; ++frame)
    {
        now += 1000;
        tasks.RunFrame();
    }
    EXPECT_TRUE(music.IsRunning());
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Running);
    EXPECT_EQ(music.GetGraph()->GetPosition(), 1000u) << "came round twice";

    music.Stop();
    // A stopped player leaves the list when the next frame runs.
    tasks.RunFrame();
    EXPECT_FALSE(tasks.IsListed(&music));
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Stopped);
    SetTaskManager(nullptr);
}
