/*
 * Drives keyframe tracks through hand-set frame steps and checks the pose they give their part and
 * the end events they post. The fixture builds a root with one part, routes the part's commands to
 * a receiver and leaves it to each test to file a track with the part, which then owns it. Run
 * sets the global step, updates the track and drains the receiver, so events are counted per call.
 * With n keys a pass ends on reaching key n - 2, because each pose blends from one key towards the
 * next.
 */
#include "Render/PPartAnimation.h"
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
plat::Matrix Moved(float x)
{
    return plat::MatrixTranslation(x, 0, 0);
}

struct PartAnimationTest : testing::Test
{
    PartAnimationTest()
    {
        SetCommandDispatcher(&dispatcher);
        receiver->Start();
        part->SetCommandReceiver(receiver);
        root->AddChild(part);
        animation->SetPart(part);
    }
    // FrameStep and the dispatcher pointer are global, so both are put back before the dispatcher
    // member dies and the next test starts. The receiver is deleted after the tree because the
    // part in it still refers to the receiver.
    ~PartAnimationTest() override
    {
        FrameStep = 0.0f;
        SetCommandDispatcher(nullptr);
        DeleteObjectTree(root);
        delete receiver;
    }

    // Runs `steps` steps of `dt` and answers how many "animation_end" events came.
    int Run(int steps, float dt)
    {
        FrameStep = dt;
        // Stops as soon as the track ends, so steps left over after the end are not run. A test
        // that wants updates on a stopped track has to call Update itself.
        for (int i = 0; i < steps && animation->IsRunning(); ++i)
            animation->Update();
        int ends = 0;
        // Reads until the queue is empty, which keeps one call's events out of the next call's
        // count. Only end events that name this part are counted.
        while (receiver->SetNextCommand())
            ends += receiver->GetCurrentCommand()->command == "animation_end" &&
                    receiver->GetCurrentCommand()->parameters ==
                        std::vector<std::string>{ObjectToText(part)};
        return ends;
    }

    // The translation is in row 3 of the matrix, so column 0 of that row is the part's world x.
    float PartX() const { return part->GetWorldMatrix().m[3][0]; }

    CPCommandDispatcher dispatcher;
    CPCommandReceiver* receiver = new CPCommandReceiver;
    CPGameObject* root = new CPGameObject("turret");
    CPGameObject* part = new CPGameObject("door");
    CPPartAnimation* animation = new CPPartAnimation; // owned by the part once filed
};
} // namespace

TEST_F(PartAnimationTest, PosesBlendBetweenKeysAndTheListEndsAtTheSecondToLastKey)
{
    part->AddAnimation("open", animation);
    animation->SetKeys({Moved(0), Moved(2), Moved(4)}, {1, 1, 1});
    root->SetPosition({0, 10, 0});
    root->UpdateTransforms();
    animation->Start();

    EXPECT_EQ(Run(2, 0.25f), 0);
    EXPECT_FLOAT_EQ(PartX(), 1.0f) << "half way from the first key to the second";
    EXPECT_FLOAT_EQ(part->GetWorldMatrix().m[3][1], 10.0f) << "under its parent";
    EXPECT_EQ(Run(2, 0.25f), 0);
    EXPECT_FLOAT_EQ(PartX(), 2.0f) << "a clock equal to the duration stays on the key";
    EXPECT_EQ(Run(1, 0.25f), 1) << "clock 1.25 passes key 0: key 1 = n - 2 ends it";
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_EQ(animation->GetKeyIndex(), 1);
    EXPECT_FLOAT_EQ(PartX(), 2.5f) << "the left-over time blends towards the last key";
    EXPECT_EQ(Run(5, 0.25f), 0) << "a stopped animation posts nothing more";
}

TEST_F(PartAnimationTest, LoopingPostsEveryPassAndLongStepsCrossSeveralKeys)
{
    part->AddAnimation("idle", animation);
    ASSERT_TRUE(animation->IsLooping());
    animation->SetKeys({Moved(0), Moved(1), Moved(2), Moved(3), Moved(4)}, {1, 1, 1, 1, 1});
    animation->Start();
    EXPECT_EQ(Run(1, 2.5f), 0) << "two keys passed in one step";
    EXPECT_EQ(animation->GetKeyIndex(), 2);
    EXPECT_FLOAT_EQ(PartX(), 2.5f);
    // Starts at key 2 with 0.5 s on the clock. The first step reaches 1.5, passes key 2 and wraps
    // to key 0 with one event; the other two steps move on to keys 1 and 2.
    EXPECT_EQ(Run(3, 1.0f), 1) << "one pass of keys 0 .. 2";
    EXPECT_TRUE(animation->IsRunning());
    // The clock reaches 9.5 at key 2. Leaving that key posts the first end with 8.5 s left, two
    // passes of 3 s post two more, and the last 2.5 s cross keys 0 and 1 and leave 0.5 s on key 2.
    EXPECT_EQ(Run(1, 9.0f), 3) << "from key 2: the end, then two whole passes of 3 s";
    EXPECT_EQ(animation->GetKeyIndex(), 2);
    EXPECT_FLOAT_EQ(PartX(), 2.5f);
    // Passes of 3 s would fit into this step over 300 million times, so the loop inside one update
    // has to have a limit.
    EXPECT_EQ(Run(1, 1e9f), 1000) << "an absurd step ends, posting a bounded number of passes";
    EXPECT_TRUE(animation->IsRunning());
    EXPECT_TRUE(std::isfinite(PartX()));
}

TEST_F(PartAnimationTest, ShortListsAndBadDurationsNeverDivideByZeroOrSpin)
{
    struct Case
    {
        const char* name;
        std::vector<plat::Matrix> keys;
        std::vector<float> durations;
        bool loop;
        float heldX;
    };
    // Each list has no usable stretch of time to play: too few keys, or durations that are zero,
    // negative or NaN. The expected x is that of the first key, or 0 when there is none.
    const Case cases[] = {
        {"no keys", {}, {}, true, 0.0f},
        {"one key", {Moved(3)}, {1}, false, 3.0f},
        {"two keys, looping", {Moved(5), Moved(6)}, {1, 1}, true, 5.0f},
        {"all durations zero, looping", {Moved(7), Moved(8), Moved(9)}, {0, 0, 0}, true, 7.0f},
        {"NaN and negative durations", {Moved(1), Moved(2), Moved(3)}, {NAN, -1, 1}, true, 1.0f},
    };
    // The fixture's track was not filed with the part in this test, so nothing else owns it yet.
    delete animation; // each case makes its own
    for (const Case& c : cases)
    {
        auto* track = new CPPartAnimation;
        track->SetPart(part);
        part->AddAnimation("idle", track); // replaces and deletes the previous one
        // A track filed under "idle" comes out looping, as the looping test asserts, so the flag
        // is set after AddAnimation for the case's own value to stand.
        track->SetLoop(c.loop);
        track->SetKeys(c.keys, c.durations);
        // Run works on the fixture's pointer, which must therefore follow the current track.
        animation = track;
        track->Start();
        Run(3, 0.25f);
        EXPECT_FLOAT_EQ(PartX(), c.heldX) << c.name;
        EXPECT_TRUE(std::isfinite(part->GetWorldMatrix().m[0][0])) << c.name;
    }
}

TEST_F(PartAnimationTest, CopiesTakeKeysAndLoopButNotThePartOrClock)
{
    animation->SetKeys({Moved(0), Moved(2), Moved(4)}, {1, 1, 1});
    animation->SetLoop(true);
    part->AddAnimation("swing", animation);
    animation->Start();
    // Moves the source's clock off zero, so that the zero clock of the copy below means something.
    Run(1, 0.5f);

    auto* other = new CPGameObject("door");
    root->AddChild(other);
    CPRef copyRef = animation->CloneFor(other);
    auto* copy = copyRef.As<CPPartAnimation>();
    other->AddAnimation("swing", copy);
    EXPECT_EQ(copy->GetPart(), other);
    EXPECT_EQ(copy->GetKeyCount(), 3u);
    EXPECT_TRUE(copy->IsLooping());
    EXPECT_EQ(copy->GetKeyClock(), 0.0f);
}

// Updates that reach a track after its run ended, or after it took fewer keys from a copy,
// read only its own keys (under ASan these ran past the key lists) and hold a pose.
TEST_F(PartAnimationTest, UpdatesAfterTheEndOrFewerKeysStayWithinTheKeys)
{
    animation->SetKeys({Moved(0), Moved(2), Moved(4), Moved(6)}, {1, 1, 1, 1});
    part->AddAnimation("open", animation);
    animation->Start();
    EXPECT_EQ(Run(10, 0.5f), 1);
    EXPECT_FALSE(animation->IsRunning());
    FrameStep = 5.0f;
    for (int i = 0; i < 3; ++i)
        animation->Update(); // as a stale caller may
    EXPECT_EQ(animation->GetKeyIndex(), 2);
    EXPECT_FLOAT_EQ(PartX(), 6.0f) << "the last key is held";

    // Three keys end a pass at key 1, which is below the index 2 that the track still stands on
    // when it takes them over.
    CPPartAnimation shorter;
    shorter.SetKeys({Moved(1), Moved(3), Moved(5)}, {1, 1, 1});
    animation->CopyFrom(CPRef(&shorter));
    animation->SetLoop(true);
    animation->Update();
    EXPECT_EQ(animation->GetKeyIndex(), 0) << "the loop starts over within the new keys";
    EXPECT_TRUE(std::isfinite(PartX()));
}
