/*
 * Checks how a music graph works out a track's length, plays it against a clock the test moves by
 * hand, and guards its volume and creation. A graph must render a file before it can run; Abort
 * takes it back to the state without one. Position and completion are computed from the shared
 * "now" value, so no test waits in real time.
 */
#include "platform/audio/MusicGraph.h"
#include "platform/audio/AudioResult.h"
#include "tests/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

using namespace plat;

namespace
{
// Rendered writes the bytes to a file and returns a graph that has already loaded it, ready for
// Run.
class MusicGraphTest : public soundtest::GameFolderTest
{
  protected:
    std::unique_ptr<MusicGraph> Rendered(const std::vector<uint8_t>& bytes)
    {
        soundtest::WriteFile(folder / "track", bytes);
        auto graph = MusicGraph::Create();
        EXPECT_EQ(graph->RenderFile((folder / "track").string()), kOk);
        return graph;
    }
};
} // namespace

TEST_F(MusicGraphTest, LengthComesFromTheWaveHeaderOrTheFileSize)
{
    // 4000 bytes a second; the data chunk claims 8000 bytes but the file holds 2000.
    soundtest::Bytes cut;
    // The data chunk's tag and size are written by hand so that the size can differ from the bytes
    // that follow.
    cut.Chunk("fmt ", soundtest::FormatBody(1, 2, 1000, 16)).Tag("data").U32(8000);
    cut.Raw(std::vector<uint8_t>(2000));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
        uint32_t duration;
    };
    // The plain wave has 2 channels * 1000 Hz * 2 bytes = 4000 bytes a second, so 6000 bytes last
    // 1500 ms. The cut one counts the 2000 bytes present, 500 ms, not the 2000 ms its header
    // claims. Bytes without a wave header count as 128 kbit/s: 32000 * 8 / 128000 = 2 seconds.
    const Case cases[] = {
        {"wave", soundtest::SimpleWave(2, 1000, 16, std::vector<uint8_t>(6000)), kOk, 1500},
        {"wave cut short", soundtest::Riff(cut), kOk, 500},
        {"compressed at 128 kbit/s", std::vector<uint8_t>(32000, 0xFF), kOk, 2000},
        {"empty", {}, kMusicUnsupportedStream, 0},
        {"wave without data",
         soundtest::Riff(soundtest::Bytes().Chunk("fmt ", soundtest::FormatBody(1, 1, 8000, 8))),
         kMusicUnsupportedStream, 0},
    };
    for (const Case& c : cases)
    {
        soundtest::WriteFile(folder / "track", c.bytes);
        auto graph = MusicGraph::Create();
        EXPECT_EQ(graph->RenderFile((folder / "track").string()), c.result) << c.what;
        EXPECT_EQ(graph->IsRendered(), c.result == kOk) << c.what;
        EXPECT_EQ(graph->GetDuration(), c.duration) << c.what;
    }
    auto graph = MusicGraph::Create();
    EXPECT_EQ(graph->RenderFile((folder / "absent").string()), kMusicFileNotFound);
    EXPECT_EQ(graph->Run(), kUnexpected) << "nothing to run before a file is rendered";
}

TEST_F(MusicGraphTest, PlaysPausesAndReportsTheEndOnce)
{
    auto graph = Rendered(std::vector<uint8_t>(16000)); // one second
    ASSERT_EQ(graph->Run(), kOk);
    now += 300;
    graph->Pause();
    now += 5000;
    EXPECT_EQ(graph->GetPosition(), 300u) << "a paused track does not move";
    graph->Run();
    // The pause added nothing, so 300 + 699 = 999 ms have played and the end is still one
    // millisecond away.
    now += 699;
    EXPECT_FALSE(graph->TakeCompletion());
    now += 1;
    EXPECT_TRUE(graph->TakeCompletion());
    EXPECT_FALSE(graph->TakeCompletion()) << "the end is reported once";
    EXPECT_EQ(graph->GetPosition(), 1000u);

    // Run is not called again: a finished track that is rewound plays on from the new position.
    ASSERT_EQ(graph->SetPosition(0), kOk);
    now += 1000;
    EXPECT_TRUE(graph->TakeCompletion()) << "rewinding arms the report again";
    // The length itself, 1000 ms, is the limit; one past it is refused.
    EXPECT_EQ(graph->SetPosition(1001), kInvalidArg);
}

TEST_F(MusicGraphTest, VolumeAndCreationFollowTheDeviceRules)
{
    auto graph = Rendered(std::vector<uint8_t>(16));
    EXPECT_EQ(graph->SetVolume(-437), kOk);
    // Volume runs from -10000 to 0. The two refused values must leave the accepted -437 in place.
    EXPECT_EQ(graph->SetVolume(1), kInvalidArg);
    EXPECT_EQ(graph->SetVolume(-10001), kInvalidArg);
    int32_t volume = 0;
    graph->GetVolume(&volume);
    EXPECT_EQ(volume, -437);
    graph->Abort();
    EXPECT_FALSE(graph->IsRendered());
    // 0 is within the range, so this refusal comes from the missing track.
    EXPECT_EQ(graph->SetVolume(0), kUnexpected);

    // The count is shared by all graphs, so the next Create must use it up or a later test would
    // get the null.
    MusicGraph::RefuseCreations(1);
    EXPECT_EQ(MusicGraph::Create(), nullptr);
    EXPECT_NE(MusicGraph::Create(), nullptr);
}
