/*
 * Runs Lua chunks that call the sound and music functions, then checks the effect on the sound,
 * the music player and the settings behind them. The fixture puts its own sound manager and music
 * player into the globals, so a chunk and the C++ checks look at the same objects. Time is a
 * variable that the tests move by hand, which makes play positions repeatable. Error reports are
 * collected in a vector so that they can be counted.
 */
#include "Sound/NSound.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundLoader.h"
#include "Sound/PSoundManager.h"
#include "core/PErrorLog.h"
#include "core/PSettings.h"
#include "platform/clock/Clock.h"
#include "tests/Sound/SoundTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/script/ScriptFixture.h"

#include <filesystem>

namespace
{
// A game folder with one sound (registered as "engine", with 3D control) and one music track;
// the sound manager and the music player are the globals the functions reach. The clock only
// moves when the test moves it.
struct SoundFunctions : ScriptFixture
{
    // LoadSound gets a bare file name, while the wave lies under Data/Sounds of the temporary
    // folder, so the current directory moves there first. The globals are set last, when the
    // objects they point to are ready for use.
    SoundFunctions()
    {
        // The volumes are global settings, so each test starts from the defaults whatever ran
        // before it.
        cfg::ResetToDefaults();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        // One second at 8000 bytes a second.
        soundtest::WriteFile(folder.Path("Data/Sounds/engine.wav"),
                             soundtest::SimpleWave(1, 8000, 8, std::vector<uint8_t>(8000)));
        // Twice as many bytes at the same rate, so this track lasts two seconds.
        soundtest::WriteFile(folder.Path("Data/Music/theme.wav"),
                             soundtest::SimpleWave(1, 8000, 8, std::vector<uint8_t>(16000)));
        // This lambda and the one for the error sink capture the fixture, so both have to be taken
        // out again before it dies.
        plat::SetMillisecondSource([this] { return now; });
        GetErrorLog()->SetSink([this](int32_t, const std::string& text)
                               { reports.push_back(text); });
        engine = manager.LoadSound("engine.wav", 1, false).As<CNSound>();
        manager.RegisterSound("engine", engine);
        SetSoundManager(&manager);
        SetMusicPlayer(&music);
    }
    // A destructor's body runs before the members are destroyed. The globals and the two lambdas
    // therefore let go of the fixture while its objects still exist, and the process leaves the
    // temporary folder before that folder goes.
    ~SoundFunctions() override
    {
        SetMusicPlayer(nullptr);
        SetSoundManager(nullptr);
        GetErrorLog()->SetSink({});
        plat::SetMillisecondSource({});
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    // Play position in bytes from the start of the wave. 250 ms on the clock correspond to 2000 of
    // its 8000 bytes.
    uint32_t Cursor() const
    {
        uint32_t play = 0;
        engine->GetBuffer()->GetCurrentPosition(&play);
        return play;
    }
    // Asks the buffer itself, so the answer is how it was really started and not what the sound
    // object was told.
    bool Looping() const
    {
        uint32_t status = 0;
        engine->GetBuffer()->GetStatus(&status);
        return status & plat::kBufferStatusLooping;
    }
    // The size is filled in before the query, in the manner of DirectSound, where the caller
    // states how large its structure is.
    plat::Sound3DParams Placement() const
    {
        plat::Sound3DParams params;
        params.size = plat::kSound3DParamsSize;
        engine->Get3DBuffer()->GetAllParameters(&params);
        return params;
    }
    // Counts reports, not mentions: a report that quotes the name twice adds one. The quotation
    // marks keep "horn" from matching a longer name such as "horns".
    size_t ReportsNaming(const std::string& name) const
    {
        size_t count = 0;
        for (const std::string& report : reports)
            count += report.find("\"" + name + "\"") != std::string::npos;
        return count;
    }

    // Members are destroyed in reverse order, so the manager goes before the loader it was given,
    // the loader before the device, and the folder last.
    TempFolder folder;
    std::filesystem::path previous;
    uint32_t now = 1000;
    std::vector<std::string> reports;
    plat::SoundDevice device;
    CPSoundLoader loader{&device};
    CPSoundManager manager{&loader};
    CPMusic music;
    // Borrowed: the fixture never deletes it.
    CNSound* engine = nullptr;
};
} // namespace

// The fifth argument asks for looping and the sixth for leaving a playing sound alone. Both count
// only as a boolean true, so 1 and 'yes' do not work, although Lua itself treats them as true.
TEST_F(SoundFunctions, ThreeDPlayLoopsOnlyForTrueAndRestartsUnlessKeptPlaying)
{
    struct Case
    {
        const char* chunk;
        bool looping;
    };
    const Case cases[] = {
        {"expect(PlaySpecialSound3D('engine', 1, 2, 3, 1), true, 'played')", false},
        {"expect(PlaySpecialSound3D('engine', 1, 2, 3, 'yes'), true, 'played')", false},
        {"expect(PlaySpecialSound3D('engine', 1, 2, 3, true), true, 'played')", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        // Each case starts from rest, so the loop flag seen afterwards comes from its own call.
        engine->Stop();
        Run(c.chunk);
        EXPECT_TRUE(engine->IsPlaying());
        EXPECT_EQ(Looping(), c.looping);
        EXPECT_EQ(Placement().position.z, 3.0f);
    }

    // The last case left the sound playing from 0, so a quarter of a second later it is well short
    // of the end and cannot have wrapped round.
    now += 250;
    const uint32_t advanced = Cursor();
    ASSERT_GT(advanced, 0u);
    Run("expect(PlaySpecialSound3D('engine', 4, 5, 6, true, true), false, 'kept')");
    EXPECT_EQ(Cursor(), advanced) << "a sound kept playing is not restarted";
    EXPECT_EQ(Placement().position.x, 4.0f) << "it is placed all the same";
    // The clock stands still between this call and the next reading, so a restart shows as exactly
    // 0.
    Run("expect(PlaySpecialSound3D('engine', 4, 5, 6, true, 1), true, 'restarted')");
    EXPECT_EQ(Cursor(), 0u) << "only a boolean true keeps it playing";
}

TEST_F(SoundFunctions, NamedSoundsPlayStopAndAnswer)
{
    Run(R"(
        expect(IsSpecialSoundPlaying('engine'), false, 'before')
        PlaySpecialSound('engine')
        expect(IsSpecialSoundPlaying('engine'), true, 'after play')
        StopSpecialSound('engine')
        expect(IsSpecialSoundPlaying('engine'), false, 'after stop')
        PlaySpecialSound('engine')
        StopSounds()
        expect(IsSpecialSoundPlaying('engine'), false, 'after stopping all')
    )");
    now += 250;
    Run("PlaySpecialSound('engine')");
    now += 250;
    // The sound has played for 250 ms here. The next call happens at the same clock time, so a
    // smaller position can only mean a restart.
    const uint32_t played = Cursor();
    Run("PlaySpecialSound('engine')");
    EXPECT_LT(Cursor(), played) << "playing again starts from the beginning";
    EXPECT_FALSE(Looping());
    EXPECT_TRUE(reports.empty());
}

// An unknown name is not an error for the script. The 3D play answers true even so, which means
// that true does not prove a sound was started.
TEST_F(SoundFunctions, MissingSoundsAnswerTheirDefaultsAndAreLoggedOnce)
{
    Run(R"(
        expect(PlaySpecialSound3D('horn', 1, 2, 3), true, '3D play')
        expect(PlaySpecialSound3D('horn', 1, 2, 3, true, true), true, '3D play again')
        expect(IsSpecialSoundPlaying('horn'), false, 'playing')
        expect(PlaySpecialSound('horn'), nil, 'play')
        StopSpecialSound('horn')
        UpdateSoundPosition('horn', 1, 2, 3, 4, 5, 6)
    )");
    // Six calls name the missing sound, but only the first may report it.
    EXPECT_EQ(ReportsNaming("horn"), 1u);
    EXPECT_FALSE(engine->IsPlaying()) << "another sound is not touched";
    // A table or nothing in place of the name is a Lua error, unlike a name that is merely
    // unknown.
    EXPECT_NE(Fails("PlaySpecialSound3D({}, 1, 2, 3)").find("bad argument"), std::string::npos);
    EXPECT_NE(Fails("IsSpecialSoundPlaying()").find("bad argument"), std::string::npos);
}

TEST_F(SoundFunctions, PositionUpdatesTakeTheVelocityOnlyWhenAllThreeAreNumbers)
{
    struct Case
    {
        const char* chunk;
        float vx;
    };
    // The string '7' counts as a number, as it usually does in Lua's API. If one of the three is
    // missing or a boolean, the whole velocity becomes zero, not just that part.
    const Case cases[] = {
        {"UpdateSoundPosition('engine', 1, 2, 3, 7, 8, 9)", 7.0f},
        {"UpdateSoundPosition('engine', 1, 2, 3, '7', 8, 9)", 7.0f},
        {"UpdateSoundPosition('engine', 1, 2, 3)", 0.0f},
        {"UpdateSoundPosition('engine', 1, 2, 3, 7, 8)", 0.0f},
        {"UpdateSoundPosition('engine', 1, 2, 3, 7, 8, true)", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        // A velocity of 5 is set first, so a 0 afterwards shows that the old velocity was cleared
        // and not left in place.
        Run("UpdateSoundPosition('engine', 0, 0, 0, 5, 5, 5)");
        Run(c.chunk);
        const plat::Sound3DParams params = Placement();
        EXPECT_EQ(params.position.y, 2.0f);
        EXPECT_EQ(params.velocity.x, c.vx);
        EXPECT_FALSE(engine->IsPlaying()) << "placing does not start the sound";
    }
}

TEST_F(SoundFunctions, VolumesAreStoredClampedAndApplied)
{
    struct Case
    {
        const char* value;
        float stored;
    };
    // 7 is cut to 1 and -2 to 0. 0/0 is not a number and compares false with everything, so a
    // plain range check could let it through; it has to end as 0, and so does nil.
    const Case cases[] = {{"0.25", 0.25f}, {"1", 1.0f},     {"7", 1.0f},  {"-2", 0.0f},
                          {"0/0", 0.0f},   {"'0.5'", 0.5f}, {"nil", 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        Run(std::string("SetSoundVolume(") + c.value + ") SetMusicVolume(" + c.value + ")");
        EXPECT_EQ(cfg::soundVolume, c.stored);
        EXPECT_EQ(cfg::musicVolume, c.stored);
        EXPECT_EQ(GetAllSoundsVolume(), c.stored);
        EXPECT_EQ(music.GetVolume(), c.stored);
        // to_string writes six decimals, so 0.25 becomes 0.250000. The stored values are exact in
        // binary, so Lua reads back the same number.
        Run("expect(GetSoundVolume(), " + std::to_string(c.stored) +
            ", 'sound') expect(GetMusicVolume(), " + std::to_string(c.stored) + ", 'music')");
    }
}

TEST_F(SoundFunctions, MusicPlaysLoopingByItselfOnceOnRequestAndStops)
{
    Run("PlayMusic('theme.wav') expect(GetMusicName(), 'theme.wav', 'name')");
    EXPECT_EQ(music.GetLoop(), 1);
    EXPECT_TRUE(music.IsRunning()) << "a looping track runs without being started";
    EXPECT_TRUE(tasks->IsListed(&music));
    Run("StopPlayingMusic()");
    EXPECT_TRUE(music.IsStopRequested());
    EXPECT_FALSE(music.IsRunning());

    // The loop setting left by PlayMusic has to change from 1 to 0 here, and the earlier stop must
    // not keep the track from running.
    Run("PlayMusicNoLoop('theme.wav')");
    EXPECT_EQ(music.GetLoop(), 0);
    EXPECT_TRUE(music.IsRunning());
    EXPECT_EQ(music.GetGraph()->State(), plat::MusicState::Running);

    // A track that cannot be played still becomes the current name, and the one before it does not
    // go on playing.
    Run("PlayMusicNoLoop('absent.mp3') expect(GetMusicName(), 'absent.mp3', 'kept name')");
    EXPECT_FALSE(music.IsPlaying());
}
