/*
 * Checks how animation clips are read from binary blocks, shared by name through a cache, and
 * refused when a block's counts do not fit its data. The fixture writes clips to a temporary file,
 * loads that file into a reader and passes the reader to the cache, which reads on from the
 * cursor. The cursor matters as much as the result: after a load, a cache hit or a refusal it must
 * stand behind the block. The fixture's cache is also installed globally while a test runs.
 */
#include "Render/PAnimation.h"
#include "Render/PAnimationCache.h"
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "tests/Render/ClipData.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct AnimationCacheTest : testing::Test
{
    AnimationCacheTest() { SetAnimationCache(&cache); }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the cache still exists.
    ~AnimationCacheTest() override { SetAnimationCache(nullptr); }

    // Writes the blocks one after another and loads them into a reader.
    CPFileReader& Blocks(const std::vector<CPClipData>& clips)
    {
        CPFileWriter file(folder.Path("clips.bin"));
        for (const CPClipData& clip : clips)
            meshwriter::WriteClipBlock(file, clip);
        file.Save();
        // This destroys the reader of an earlier call, so a reference returned by that call must
        // not be used afterwards.
        reader = std::make_unique<CPFileReader>(folder.Path("clips.bin"));
        reader->Load();
        return *reader;
    }

    TempFolder folder;
    CPAnimationCache cache;
    std::unique_ptr<CPFileReader> reader;
};
} // namespace

TEST_F(AnimationCacheTest, LoadsAClipWithItsTimingBoxAndColour)
{
    CPFileReader& file = Blocks({MakeClip(10, 3)});
    CPRef got = cache.GetAnimation("ogre&walk.anm", file, 0xFFFFFFFF);
    auto* clip = got.As<CPAnimation>();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(file.GetCursor(), file.GetLength());
    EXPECT_EQ(clip->GetFrameCount(), 10);
    EXPECT_FLOAT_EQ(clip->GetFrameTime(), 0.1f);
    // Ten frames of 0.1 each add up to 1.0.
    EXPECT_FLOAT_EQ(clip->GetDuration(), 1.0f);
    EXPECT_TRUE(clip->IsPlayable());
    ASSERT_EQ(clip->GetFrames().size(), 10u);
    const CPAnimation::Frame& last = clip->GetFrames()[9];
    EXPECT_EQ(last.frameNumber, 9);
    EXPECT_EQ(last.vertices[2].position, (plat::Vector3{9, 2, 0}));
    EXPECT_EQ(last.indices, (std::vector<uint16_t>{0, 1, 2}));
    for (const CPAnimation::Frame& frame : clip->GetFrames())
        for (const CPVertex& v : frame.vertices)
            EXPECT_EQ(v.diffuse, 0xFFFFFFFFu) << "the loader's colour, not the file's";
    // Positions run x 0..9, y 0..2.
    EXPECT_EQ(clip->GetBox().centre, (plat::Vector3{4.5f, 1.0f, 0.0f}));
    // Half of each span: (9 - 0) / 2 = 4.5 and (2 - 0) / 2 = 1.
    EXPECT_EQ(clip->GetBox().halfExtents, (plat::Vector3{4.5f, 1.0f, 0.0f}));
}

TEST_F(AnimationCacheTest, ASharedClipLoadsOnceAndLeavesTheCacheWhenDeleted)
{
    // Different frame counts under one name show which block was used: 4 means the cached clip, 7
    // the second block.
    CPFileReader& file = Blocks({MakeClip(4), MakeClip(7)});
    CPRef first = cache.GetAnimation("ogre&walk.anm", file, 0);
    CPRef second = cache.GetAnimation("ogre&walk.anm", file, 0);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(file.GetCursor(), file.GetLength()) << "the second block is passed over";
    EXPECT_EQ(first.As<CPAnimation>()->GetFrameCount(), 4) << "frames in use stay as they are";

    second = nullptr; // every holder lets go before the clip is deleted
    DeleteHeld(first);
    EXPECT_EQ(cache.Find("ogre&walk.anm"), nullptr);
    CPFileReader& again = Blocks({MakeClip(7)});
    CPRef fresh = cache.GetAnimation("ogre&walk.anm", again, 0);
    ASSERT_TRUE(fresh.IsValid());
    EXPECT_EQ(fresh.As<CPAnimation>()->GetFrameCount(), 7);
}

TEST_F(AnimationCacheTest, LyingCountsAreRefusedWithoutAllocating)
{
    // Packs each word low byte first, so 1 becomes the bytes 1, 0, 0, 0.
    auto bytes = [](std::initializer_list<int32_t> words)
    {
        std::string out;
        for (int32_t w : words)
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>(w >> (8 * i)));
        return out;
    };
    struct Case
    {
        const char* name;
        std::string block;
    };
    const Case cases[] = {
        {"frame count beyond the data", bytes({0x7FFFFFFF, 0x43700000})},
        {"negative frame count", bytes({-1, 0x43700000})},
        {"vertex count beyond the data", bytes({1, 0x43700000, 0x10000000, 0})},
        {"index count beyond the data", bytes({1, 0x43700000, 0, 0x40000000})},
        {"cut inside a frame", bytes({2, 0x43700000, 0, 0})},
    };
    for (const Case& c : cases)
    {
        folder.Write("bad.bin", c.block);
        CPFileReader file(folder.Path("bad.bin"));
        ASSERT_EQ(file.Load(), 0);
        EXPECT_FALSE(cache.GetAnimation("bad", file, 0).IsValid()) << c.name;
        // The cases share one name, so an entry left behind by a refused block would answer the
        // next case.
        EXPECT_EQ(cache.Find("bad"), nullptr) << c.name;
        EXPECT_EQ(file.GetCursor(), file.GetLength()) << c.name;
    }
}

TEST_F(AnimationCacheTest, ClipsWithoutFramesOrTimeAreNotPlayable)
{
    struct Case
    {
        int frames;
        float frameTime;
    };
    // NaN compares false with everything, so a check for a time <= 0 alone would let the last case
    // through.
    for (const Case c : {Case{0, 240.0f}, Case{3, 0.0f}, Case{3, -240.0f}, Case{3, NAN}})
    {
        CPAnimation clip("still");
        CPClipData data = MakeClip(c.frames);
        data.frameTime = c.frameTime;
        CPFileReader& file = Blocks({data});
        // Loading still succeeds for these clips; only IsPlayable turns them down.
        ASSERT_TRUE(clip.Load(file, 0)) << c.frames;
        EXPECT_FALSE(clip.IsPlayable()) << c.frames << " frames, time " << c.frameTime;
        if (c.frames == 0)
        {
            EXPECT_EQ(clip.GetBox().halfExtents, (plat::Vector3{})) << "an empty box";
        }
    }
}
