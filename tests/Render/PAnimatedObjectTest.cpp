/*
 * Draws clips at chosen times and reads the frame shown from the geometry, as MakeClip gives frame
 * k the x position k. A clip is written to a file, read back into the cache, added to the animated
 * object and started through its owner. A draw asks for the vertex and index counts and then fills
 * arrays of that size. Meanwhile commands pass through the dispatcher to a receiver, where the
 * tests collect them. TotalTime, the cache and the dispatcher are global, so the fixture sets them
 * up and puts them back around each test.
 */
#include "Render/PAnimatedObject.h"
#include "Render/PAnimationCache.h"
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PEnemyBehaviour.h"
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PTime.h"
#include "tests/Render/ClipData.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct AnimatedObjectTest : testing::Test
{
    AnimatedObjectTest()
    {
        // Clips start at the total time of their request; other suites may leave it running.
        TotalTime = 0.0;
        // The cache and dispatcher are members of the fixture and only lent to the globals. The
        // destructor sets both globals to null again, so that they don't point into a dead
        // fixture.
        SetAnimationCache(&cache);
        SetCommandDispatcher(&dispatcher);
        target->Start();
        owner->SetDrawable(animated, CPGameObject::kAnimatedMesh);
        animated->SetOwner(owner);
    }
    ~AnimatedObjectTest() override
    {
        TotalTime = 0.0;
        // The objects go while the cache and dispatcher are still in place. Deleting the owner's
        // tree takes the animated object with it, so that one is not deleted here; the receiver is
        // not in the tree and needs its own delete.
        DeleteObjectTree(owner);
        delete target;
        SetCommandDispatcher(nullptr);
        SetAnimationCache(nullptr);
    }

    CPRef Clip(const std::string& name, int frames, float frameTime = 240.0f, int vertices = 3)
    {
        // The order differs: this helper takes the frame time before the vertex count, MakeClip
        // the other way round.
        return Clip(name, MakeClip(frames, vertices, frameTime));
    }
    CPRef Clip(const std::string& name, const CPClipData& data)
    {
        CPFileWriter file(folder.Path(name));
        meshwriter::WriteClipBlock(file, data);
        // The file must be saved before the reader loads it. Going through a file means the tests
        // play what the clip format keeps, not the data in memory.
        file.Save();
        CPFileReader reader(folder.Path(name));
        reader.Load();
        return cache.GetAnimation(name, reader, 0xFFFFFFFF);
    }

    // With loops at 0 the clip runs on without a limit, and the default report of -1 is for tests
    // that look at no report. Commands about the clip go to target.
    void Play(const std::string& name, float speed = 1.0f, int loops = 0, int report = -1)
    {
        CPClipRequest request;
        request.name = name;
        request.speed = speed;
        request.loopLimit = loops;
        request.reportFrame = report;
        request.notifyTarget = target;
        owner->SetAnimation(request, true);
    }

    // Draws at the total time and answers the frame shown (the x of its first vertex).
    int DrawAt(double time)
    {
        TotalTime = time;
        const int32_t vertexCount = animated->GetVertexCount();
        const int32_t indexCount = animated->GetIndexCount();
        vertices.assign(static_cast<size_t>(vertexCount), CPVertex{});
        indices.assign(static_cast<size_t>(indexCount), 0);
        // 100 is added to each index, as if other geometry came first in the buffer: a triangle 0,
        // 1, 2 is written as 100, 101, 102.
        animated->FillGeometry(vertices.data(), indices.data(), 100, 0);
        // -1 means that nothing was drawn, which can't be mistaken for a frame.
        return vertices.empty() ? -1 : static_cast<int>(vertices[0].position.x);
    }

    std::vector<std::string> Events()
    {
        std::vector<std::string> seen;
        // Reading empties the queue, so each call answers only what has arrived since the one
        // before, in order of arrival.
        while (target->SetNextCommand())
            seen.push_back(target->GetCurrentCommand()->command);
        return seen;
    }

    TempFolder folder;
    CPAnimationCache cache;
    CPCommandDispatcher dispatcher;
    CPCommandReceiver* target = new CPCommandReceiver;
    CPGameObject* owner = new CPGameObject("ogre");
    CPAnimatedObject* animated = new CPAnimatedObject; // owned by the ogre
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};

// Asks for the next clip from inside the callback that ends the current one, so the request
// arrives while the old clip is still being drawn.
struct ChainingEnemy : IPEnemyBehaviour
{
    void OnActionAnimationEnd() override
    {
        CPClipRequest next;
        next.name = "fall";
        owner->SetAnimation(next, true);
    }
    void PerformAttack() override { ++attacks; }
    void TakeDamage(const plat::Vector3&, const plat::Vector3&, float, bool, bool) override {}
    CPGameObject* owner = nullptr;
    int attacks = 0;
};
} // namespace

TEST_F(AnimatedObjectTest, FramesFollowTheTotalTimeAndSpeed)
{
    animated->AddAnimation("walk", Clip("walk", 10));
    // 240 at speed 1 is 0.1 s a frame, so speed 2 halves it. Time 0.12 is 2.4 frames in and shows
    // frame 2; exactly 0.5 still belongs to the last frame, and 0.52 is in the next loop. A time
    // before the start shows frame 0.
    Play("walk", 2.0f);
    struct Case
    {
        double time;
        int frame;
    };
    // Speed 2: 0.05 s a frame, 0.5 s a loop.
    for (const Case c : {Case{0.0, 0}, Case{0.12, 2}, Case{0.49, 9}, Case{0.5, 9}, Case{0.52, 0},
                         Case{-3.0, 0}, Case{10.13, 2}})
        EXPECT_EQ(DrawAt(c.time), c.frame) << "time " << c.time;
    Play("walk", 0.0f);
    EXPECT_EQ(DrawAt(5.0), 0) << "speed 0 holds frame 0";
    EXPECT_EQ(indices, (std::vector<uint16_t>{100, 101, 102}));
    Play("missing");
    EXPECT_EQ(animated->GetAnimationName(), "walk") << "an unknown clip changes nothing";
}

TEST_F(AnimatedObjectTest, LoopLimitStopsOnTheSecondToLastFrameAndReportsOncePerLoop)
{
    animated->AddAnimation("swing", Clip("swing", 10));
    // Ten frames of 0.1 s make a loop of 1 s; the clip stops at the second wrap and reports from
    // frame 5 on.
    Play("swing", 1.0f, 2, 5);
    EXPECT_EQ(DrawAt(0.35), 3);
    EXPECT_TRUE(Events().empty());
    // Frame 5 itself was never drawn: the report comes with the first draw at or past it.
    EXPECT_EQ(DrawAt(0.65), 6);
    EXPECT_EQ(Events(), (std::vector<std::string>{"animation_report"}));
    DrawAt(0.75);
    EXPECT_TRUE(Events().empty()) << "once per loop";
    DrawAt(1.05); // wrapped: first loop done
    DrawAt(1.55);
    EXPECT_EQ(Events(), (std::vector<std::string>{"animation_report"}));
    // At 2.05 the selected frame is 0, which is short of frame 5, so the stop comes without a
    // report.
    EXPECT_EQ(DrawAt(2.05), 8) << "second wrap: stopped on the second-to-last frame";
    EXPECT_EQ(Events(), (std::vector<std::string>{"animation_stopped"}));
    EXPECT_TRUE(animated->IsStopped());
    EXPECT_EQ(animated->GetAnimationName(), "");
    EXPECT_EQ(DrawAt(2.6), 8);
    EXPECT_TRUE(Events().empty());

    animated->AddAnimation("pair", Clip("pair", 2));
    Play("pair", 1.0f, 1);
    DrawAt(0.15);
    EXPECT_EQ(DrawAt(0.25), 0) << "a two-frame clip holds frame 0";
    animated->AddAnimation("one", Clip("one", 1));
    Play("one", 1.0f, 1);
    DrawAt(0.05);
    EXPECT_EQ(DrawAt(0.15), 0) << "a one-frame clip shows its only frame";
}

TEST_F(AnimatedObjectTest, TheStoppingDrawReportsWhenItsSelectedFrameReachesTheReportFrame)
{
    animated->AddAnimation("swing", Clip("swing", 10));
    struct Case
    {
        int reportFrame;
        double before; // time of the draw before the wrap
        std::vector<std::string> atStop;
    };
    // The stopping draw at 1.35 selects frame 3 and holds frame 8.
    const Case cases[] = {
        {2, 0.95, {"animation_stopped", "animation_report"}},
        {5, 0.45, {"animation_stopped"}}, // the held frame 8 is past 5, the selected 3 is not
    };
    for (const Case& c : cases)
    {
        // A clip starts at the total time of its request, so the second case needs the clock back
        // at 0 for its draw times to hold.
        TotalTime = 0.0;
        Play("swing", 1.0f, 1, c.reportFrame);
        DrawAt(c.before);
        // Throws away what the first loop sent. In the first case that is a report, as frame 9 is
        // past 2; the wrap then allows another, which comes after the stop.
        Events();
        EXPECT_EQ(DrawAt(1.35), 8) << "report frame " << c.reportFrame;
        EXPECT_TRUE(animated->IsStopped());
        EXPECT_EQ(Events(), c.atStop) << "report frame " << c.reportFrame;
        DrawAt(1.95);
        EXPECT_TRUE(Events().empty()) << "stopped: nothing more";
    }
}

TEST_F(AnimatedObjectTest, AChainedClipKeepsItsNameAndStartsAfterTheFrameSelectedBeforeIt)
{
    ChainingEnemy enemy;
    enemy.owner = owner;
    owner->SetEnemyAction(&enemy);
    animated->AddAnimation("hit", Clip("hit", 10));
    animated->AddAnimation("fall", Clip("fall", 4, 240.0f, 6));
    Play("hit", 1.0f, 1);
    DrawAt(0.95);
    TotalTime = 1.35;
    // The draw is written out here, not left to DrawAt, to check the count before the fill. The
    // fall clip has 6 vertices, so filling from it would write past the room for 3.
    EXPECT_EQ(animated->GetVertexCount(), 3) << "the reserved room is the hit clip's";
    animated->GetIndexCount();
    vertices.assign(3, CPVertex{});
    indices.assign(3, 0);
    animated->FillGeometry(vertices.data(), indices.data(), 0, 0);
    // The enemy is a local variable, so the owner must let go of it before the test ends.
    owner->SetEnemyAction(nullptr);
    EXPECT_EQ(animated->GetAnimationName(), "fall");
    EXPECT_FALSE(animated->IsStopped());
    EXPECT_EQ(animated->GetShownFrame(), 3) << "the hit clip's frame selected before the chain";
    EXPECT_EQ(vertices[0].position.x, 3.0f);
    // The fall clip was requested at 1.35, so at 1.6 it is 0.25 s in, which is frame 2.
    EXPECT_EQ(DrawAt(1.6), 2) << "then the fall clip, from its own start";
    EXPECT_EQ(vertices.size(), 6u);
}

TEST_F(AnimatedObjectTest, MirroredOwnersTurnWholeTrianglesAndBadClipsDrawNothing)
{
    CPClipData data = MakeClip(2, 5);
    for (CPClipFrameData& frame : data.frames)
        frame.indices = {0, 1, 2, 3, 4}; // a whole triangle and two of another
    animated->AddAnimation("tri", Clip("tri", data));
    Play("tri");
    owner->SetRotation({0, 0, 0, 1});
    // A scale of -1 on one axis mirrors the owner and would turn its triangles inside out.
    // Swapping the last two corners of each triangle makes up for that: 0, 1, 2 becomes 100, 102,
    // 101.
    owner->SetParentMatrix(plat::MatrixScaling(-1, 1, 1));
    owner->UpdateTransforms();
    DrawAt(0.0);
    EXPECT_EQ(indices, (std::vector<uint16_t>{100, 102, 101, 103, 104}))
        << "the incomplete group is written as stored, never read past the end";
    EXPECT_EQ(vertices[1].position.x, -0.0f);
    EXPECT_EQ(vertices[4].position.y, 4.0f);

    int n = 0;
    // Such frame times give no usable length for a frame. NAN needs its own case because every
    // ordered comparison with it is false, so a test for values at or below 0 alone would let it
    // through.
    for (float frameTime : {0.0f, -240.0f, NAN})
    {
        const std::string name = "bad" + std::to_string(n++);
        animated->AddAnimation(name, Clip(name, 3, frameTime));
        Play(name);
        EXPECT_EQ(DrawAt(1.0), -1) << frameTime;
        EXPECT_EQ(animated->GetIndexCount(), 0);
    }
}

TEST_F(AnimatedObjectTest, CopiesShareClipsAndTakeThePlayState)
{
    animated->AddAnimation("walk", Clip("walk", 10));
    Play("walk", 2.0f, 3);
    CPGameObject* copy = new CPGameObject("ogre");
    copy->CopyFrom(owner);
    auto* copied = copy->GetDrawable().As<CPAnimatedObject>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, animated);
    EXPECT_EQ(copied->GetOwner(), copy);
    // The copy gets a drawable and an owner link of its own, but the clip is the same one, so its
    // frames are not held twice.
    EXPECT_EQ(copied->FindClip("walk"), animated->FindClip("walk"));
    EXPECT_EQ(copied->GetAnimationName(), "walk");
    // The copy is outside the fixture's tree, so the test deletes it itself, while the cache is
    // still set.
    DeleteObjectTree(copy);
}
