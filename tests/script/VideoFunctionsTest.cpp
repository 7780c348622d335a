/*
 * Checks that the Lua video functions prepare the right one of two players, list it as a task and
 * stop it again. PlayVideo and PlayVideoNoSound use the first player, PlayVideo1 the second, both
 * reached through globals that the fixture sets. As no film can really play, the tests look only
 * at the players' state, such as the flag taken from the script.
 */
#include "Render/PAVIPlayer.h"
#include "core/PErrorLog.h"
#include "tests/script/ScriptFixture.h"

#include <memory>

namespace
{
// No render manager: every Play fails and is reported, which the functions ignore.
struct VideoFunctions : ScriptFixture
{
    VideoFunctions()
    {
        GetErrorLog()->SetSink([](int32_t, const std::string&) {});
        SetVideoPlayer(first.get());
        SetVideoPlayer1(second.get());
    }
    // Clears the globals while the players still exist, since the members are destroyed after this
    // body.
    ~VideoFunctions() override
    {
        SetVideoPlayer1(nullptr);
        SetVideoPlayer(nullptr);
        GetErrorLog()->SetSink({});
    }

    std::unique_ptr<CPAVIPlayer> first = std::make_unique<CPAVIPlayer>(nullptr, kFirstVideoPlayer);
    std::unique_ptr<CPAVIPlayer> second = std::make_unique<CPAVIPlayer>(nullptr, kSecondVideoPlayer);
};
} // namespace

TEST_F(VideoFunctions, PlayFunctionsPrepareAndRunTheirPlayer)
{
    struct Case
    {
        const char* chunk;
        bool second;
        bool noSound;
        uint8_t flag;
        const char* stop;
    };
    // The optional second argument becomes the script flag, and any value Lua takes as true gives
    // 1. PlayVideo1 sets the flag without being asked.
    const Case cases[] = {
        {"PlayVideo('intro.avi')", false, false, 0, "StopVideo()"},
        {"PlayVideo('intro.avi', true)", false, false, 1, "StopVideo()"},
        {"PlayVideoNoSound('intro.avi', 1)", false, true, 1, "StopVideo()"}, // 1 is true
        {"PlayVideoNoSound('intro.avi', false)", false, true, 0, "StopVideo()"},
        {"PlayVideo1('intro.avi')", true, false, 1, "StopVideo1()"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        // Every case needs new players, because a flag once set survives a later play. The globals
        // must point to the new pair before the next script runs.
        second.reset();
        first = std::make_unique<CPAVIPlayer>(nullptr, kFirstVideoPlayer);
        second = std::make_unique<CPAVIPlayer>(nullptr, kSecondVideoPlayer);
        SetVideoPlayer(first.get());
        SetVideoPlayer1(second.get());
        CPVideoPlayer& played = c.second ? static_cast<CPVideoPlayer&>(*second) : *first;
        CPVideoPlayer& other = c.second ? static_cast<CPVideoPlayer&>(*first) : *second;

        Run(c.chunk);
        EXPECT_TRUE(played.IsRunning());
        EXPECT_TRUE(tasks->IsListed(&played));
        EXPECT_EQ(played.GetPriority(), 400);
        EXPECT_EQ(played.GetScriptFlag(), c.flag);
        EXPECT_EQ(played.IsNoSound(), c.noSound);
        EXPECT_FALSE(tasks->IsListed(&other));

        // Stopping the player that is not running does nothing to it.
        Run(c.second ? "StopVideo()" : "StopVideo1()");
        EXPECT_FALSE(other.IsStopRequested());
        Run(c.stop);
        EXPECT_FALSE(played.IsRunning());
        EXPECT_TRUE(played.IsStopRequested());
    }
}

// The second play comes while the first still runs. It must not list the player as a task twice,
// hence the count of one.
TEST_F(VideoFunctions, APlayerPlayedAgainRunsOnceAndKeepsItsFlag)
{
    Run("PlayVideo('a.avi', true) PlayVideo('b.avi')");
    EXPECT_TRUE(first->IsRunning());
    EXPECT_EQ(tasks->GetCount(), 1u);
    EXPECT_EQ(first->GetScriptFlag(), 1) << "a false flag does not clear it";
    EXPECT_NE(Fails("PlayVideo({})").find("bad argument"), std::string::npos);
    EXPECT_NE(Fails("PlayVideo1()").find("bad argument"), std::string::npos);
}
