/*
 * Checks that CPLevelFile::Read turns a level file into its light count, entries and path count,
 * and that it refuses damaged files. LevelBytes builds a well-formed image in memory, the tests
 * cut or patch copies of it, and ReadLevel saves the result to disk and reads it back through
 * CPFileReader. The patch offsets rest on the layout that LevelBytes writes, so the two must
 * change together.
 */
#include "game/PLevelFile.h"
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "tests/game/GameFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// A level file of the given light count and entries, followed by the path count.
std::vector<uint8_t> LevelBytes(int32_t lights, const std::vector<std::string>& names,
                                int32_t pathCount)
{
    CPFileWriter file("unused");
    for (int i = 0; i < 4; ++i)
        file.WriteFloat(1.0f);
    file.WriteInt(lights);
    // The first light takes 13 words and each further one 7, so 3 lights give 13 + 14 = 27. The
    // lights > 0 test comes first because 0 would otherwise yield 6 words, and a large negative
    // count would overflow the product.
    for (int32_t i = 0; lights > 0 && i < 13 + 7 * (lights - 1); ++i)
        file.WriteInt(0);
    file.WriteInt(static_cast<int32_t>(names.size()));
    for (size_t n = 0; n < names.size(); ++n)
    {
        file.WriteString(names[n]);
        // The numbers encode their place: entry 1 holds 10 to 19, with position in 10..12,
        // rotation in 13..16 and scale in 17..19.
        for (int k = 0; k < 10; ++k)
            file.WriteFloat(float(n * 10 + k));
    }
    file.WriteInt(pathCount);
    for (int32_t p = 0; p < pathCount; ++p)
        for (int k = 0; k < 3; ++k)
            file.WriteInt(0);
    return file.GetBuffer();
}

void Save(const std::vector<uint8_t>& bytes)
{
    // Opening truncates the previous file, and the stream's destructor flushes and closes it
    // before ReadLevel opens the same name.
    std::ofstream out("level.lvl", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool ReadLevel(const std::vector<uint8_t>& bytes, CPLevelFile& level)
{
    Save(bytes);
    CPFileReader reader("level.lvl");
    return reader.Load() >= 0 && level.Read(reader);
}
} // namespace

class LevelFileTest : public GameFolderTest
{
};

TEST_F(LevelFileTest, ReadsLightsEntriesAndPathCount)
{
    for (int32_t lights : {0, 1, 3})
    {
        CPLevelFile level;
        ASSERT_TRUE(ReadLevel(LevelBytes(lights, {"player", "tree12", ""}, 2), level)) << lights;
        EXPECT_EQ(level.lightCount, lights);
        ASSERT_EQ(level.entries.size(), 3u);
        EXPECT_EQ(level.entries[1].name, "tree12");
        EXPECT_FLOAT_EQ(level.entries[1].position.x, 10.0f);
        EXPECT_FLOAT_EQ(level.entries[1].rotation.w, 16.0f);
        EXPECT_FLOAT_EQ(level.entries[1].scale.z, 19.0f);
        EXPECT_EQ(level.entries[2].name, "");
        EXPECT_EQ(level.pathCount, 2);
    }
}

TEST_F(LevelFileTest, CutOrLyingFilesAreRefusedWithNothingFilled)
{
    const std::vector<uint8_t> whole = LevelBytes(1, {"player", "enemy1"}, 1);
    // A path record is 12 bytes, so each cut tried here loses at least the last byte of the path
    // count.
    for (size_t size = 0; size + 12 < whole.size(); size += 7)
    {
        CPLevelFile level;
        EXPECT_FALSE(ReadLevel({whole.begin(), whole.begin() + long(size)}, level)) << size;
        EXPECT_TRUE(level.entries.empty()) << size;
    }
    auto patched = [&](size_t at, int32_t value)
    {
        std::vector<uint8_t> bytes = whole;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
        return bytes;
    };
    // Four floats, the light count and one light of 13 words come first: 16 + 4 + 52 = 72. This
    // offset holds for an image with exactly one light.
    const size_t objectCountAt = 16 + 4 + 52;
    // The file ends with the 4-byte path count and one 12-byte path, hence 16 bytes from the end.
    const size_t pathCountAt = whole.size() - 16;
    const struct
    {
        size_t at;
        int32_t value;
        const char* what;
    } lies[] = {{16, 0x7fffffff, "light count"},
                {objectCountAt, 3, "one entry more than the file holds"},
                {objectCountAt, 0x7fffffff, "huge object count"},
                {objectCountAt + 4, 0x7ffffff0, "name length"},
                {objectCountAt + 4, -3, "negative name length"},
                {pathCountAt, 2, "a path more than the file holds"}};
    for (const auto& lie : lies)
    {
        CPLevelFile level;
        EXPECT_FALSE(ReadLevel(patched(lie.at, lie.value), level)) << lie.what;
        EXPECT_TRUE(level.entries.empty()) << lie.what;
    }
}

// A count below 0 holds no records: the next count follows at once and the file reads on.
TEST_F(LevelFileTest, NegativeCountsReadNoRecords)
{
    auto withObjectCount = [](std::vector<uint8_t> bytes, int32_t count)
    {
        // LevelBytes takes its object count from names.size(), which can't be negative, so the
        // count is patched in afterwards. The offset needs the image to have one light.
        const size_t at = 16 + 4 + 52;
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(uint32_t(count) >> (8 * i));
        return bytes;
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // The expected values are those after reading: a negative light or path count comes out as
        // 0, not as stored.
        int32_t lights;
        size_t entries;
        int32_t paths;
    } cases[] = {
        {"light count -1", LevelBytes(-1, {"player", "tree1"}, 1), 0, 2, 1},
        {"light count -2000000000", LevelBytes(-2000000000, {"player"}, 2), 0, 1, 2},
        {"object count -5", withObjectCount(LevelBytes(1, {}, 1), -5), 1, 0, 1},
        {"path count -1", LevelBytes(3, {"player"}, -1), 3, 1, 0},
    };
    for (const auto& c : cases)
    {
        CPLevelFile level;
        ASSERT_TRUE(ReadLevel(c.bytes, level)) << c.what;
        EXPECT_EQ(level.lightCount, c.lights) << c.what;
        EXPECT_EQ(level.entries.size(), c.entries) << c.what;
        EXPECT_EQ(level.pathCount, c.paths) << c.what;
        if (!level.entries.empty())
            EXPECT_EQ(level.entries[0].name, "player") << c.what;
    }
}
