/*
 * Checks reading and writing of RIFF chunks in memory and on disk. Descend enters a chunk and
 * leaves the position at its contents, Ascend moves past its end, and searches start from the
 * current position, so the tests seek back before each new one. Written chunks are closed from the
 * inside out, and the file appears only on Close.
 */
#include "platform/audio/RiffFile.h"
#include "tests/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace plat;
using soundtest::Bytes;

namespace
{
// Except for the empty case, each vector passed in outlives the reader made from it, so the tests
// hold whether or not the bytes are copied.
std::unique_ptr<RiffFile> Over(const std::vector<uint8_t>& bytes)
{
    return RiffFile::OpenMemory(bytes.data(), bytes.size());
}

constexpr uint32_t kData = MakeFourCC('d', 'a', 't', 'a');

// Per process, since several test runs may share the temporary folder.
std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}
} // namespace

TEST(RiffFile, FindsChunksPastOddSizedOnesWithinTheParent)
{
    // "odd " is 3 bytes plus a pad byte; "tail" lies outside the RIFF chunk's stated size.
    Bytes inner;
    // In the file, "odd " starts at 12, its data at 20 and its pad byte is at 23. "data" starts at
    // 24 and ends at 34, which is also the end of the RIFF chunk; "tail" follows there.
    inner.Chunk("odd ", {1, 2, 3}).Chunk("data", {9, 8});
    std::vector<uint8_t> file = soundtest::Riff(inner, "TEST");
    Bytes after;
    after.Chunk("tail", {7});
    file.insert(file.end(), after.data.begin(), after.data.end());

    auto riff = Over(file);
    RiffChunk outer;
    // With no parent and no flag, the next chunk is taken whatever its id.
    ASSERT_TRUE(riff->Descend(&outer, nullptr, 0));
    EXPECT_EQ(outer.id, kFourCCRiff);
    EXPECT_EQ(outer.formType, MakeFourCC('T', 'E', 'S', 'T'));
    // The data offset points at the form type, while the position has already moved past its four
    // bytes, to 12.
    EXPECT_EQ(outer.dataOffset, 8u);
    EXPECT_EQ(riff->Tell(), 12u);

    RiffChunk data{kData};
    ASSERT_TRUE(riff->Descend(&data, &outer, kRiffFindChunk));
    EXPECT_EQ(data.size, 2u);
    uint8_t bytes[2];
    ASSERT_EQ(riff->Read(bytes, 2), 2);
    EXPECT_EQ(bytes[0], 9);

    riff->Seek(12, RiffSeek::Begin);
    RiffChunk tail{MakeFourCC('t', 'a', 'i', 'l')};
    EXPECT_FALSE(riff->Descend(&tail, &outer, kRiffFindChunk)) << "the parent bounds the search";
    riff->Seek(12, RiffSeek::Begin);
    // Without a parent the search runs on to the end of the file and so reaches the chunk at 34.
    EXPECT_TRUE(riff->Descend(&tail, nullptr, kRiffFindChunk));

    RiffChunk odd;
    riff->Seek(12, RiffSeek::Begin);
    ASSERT_TRUE(riff->Descend(&odd, &outer, 0));
    ASSERT_TRUE(riff->Ascend(&odd));
    // The data starts at 20 and is 3 bytes long, so the pad byte takes the position from 23 to 24,
    // where the next chunk begins.
    EXPECT_EQ(riff->Tell(), 24u) << "ascending skips the pad byte";
}

TEST(RiffFile, HostileSizesEndTheSearch)
{
    Bytes huge;
    // The "junk" data starts at 20. In 32 bits, 20 + 0xFFFFFFF0 wraps to 4, which would send the
    // search backwards; it must end instead.
    huge.Tag("RIFF").U32(0xFFFFFFFF).Tag("WAVE").Tag("junk").U32(0xFFFFFFF0).U32(0);
    auto riff = Over(huge.data);
    RiffChunk outer;
    // A stated size far beyond the file does not stop the chunk from being entered.
    ASSERT_TRUE(riff->Descend(&outer, nullptr, 0));
    RiffChunk data{kData};
    EXPECT_FALSE(riff->Descend(&data, &outer, kRiffFindChunk));

    auto empty = Over({});
    EXPECT_FALSE(empty->Descend(&outer, nullptr, 0));
    uint8_t byte;
    EXPECT_EQ(empty->Read(&byte, 1), 0);
    EXPECT_EQ(empty->Write(&byte, 1), -1) << "a reader does not write";
    EXPECT_EQ(empty->Seek(-1, RiffSeek::Begin), -1);
}

TEST(RiffFile, CreatedChunksGetTheirSizesAndLandOnClose)
{
    const auto folder = TempPath("brelock-riff-write");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "out.riff").string();
    {
        auto riff = RiffFile::Create(path);
        RiffChunk outer;
        outer.formType = MakeFourCC('T', 'E', 'S', 'T');
        ASSERT_TRUE(riff->CreateChunk(&outer, kRiffCreateRiff));
        RiffChunk odd{MakeFourCC('o', 'd', 'd', ' ')};
        ASSERT_TRUE(riff->CreateChunk(&odd, 0));
        const uint8_t three[3] = {1, 2, 3};
        ASSERT_EQ(riff->Write(three, 3), 3);
        // The inner chunk is ascended before the outer one, whose size has to cover it.
        ASSERT_TRUE(riff->Ascend(&odd));
        ASSERT_TRUE(riff->Ascend(&outer));
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing lands before Close";
        ASSERT_TRUE(riff->Close());
    }
    Bytes expected;
    // The outer size is 4 for the form type + 8 for the inner header + 3 data bytes + 1 pad byte =
    // 16, while the inner chunk still states 3.
    expected.Tag("RIFF").U32(16).Tag("TEST").Chunk("odd ", {1, 2, 3});
    EXPECT_EQ(soundtest::ReadFile(path), expected.data);

    // A path that cannot be written shows up only at Close, so a caller who ignores its result
    // would miss the failure.
    auto unwritable = RiffFile::Create((folder / "missing" / "out.riff").string());
    RiffChunk chunk{kData};
    ASSERT_TRUE(unwritable->CreateChunk(&chunk, 0));
    EXPECT_FALSE(unwritable->Close());
    std::filesystem::remove_all(folder);
}

TEST(RiffFile, ReadsFromDiskAsTheFileIsNow)
{
    const auto path = TempPath("brelock-riff-read");
    soundtest::WriteFile(path, {1, 2, 3, 4, 5, 6});
    auto riff = RiffFile::OpenRead(path.string());
    ASSERT_NE(riff, nullptr);
    EXPECT_EQ(riff->Size(), 6u);
    // The file shrinks after it was opened and measured, so the reader must go by what the read
    // delivers and not by the size it noted.
    std::filesystem::resize_file(path, 2);
    uint8_t bytes[6] = {};
    EXPECT_EQ(riff->Read(bytes, 6), 2) << "a file cut short gives what it still holds";
    std::filesystem::remove(path);

    EXPECT_EQ(RiffFile::OpenRead(path.string()), nullptr);
    // A directory is refused just like the file removed above.
    EXPECT_EQ(RiffFile::OpenRead(std::filesystem::temp_directory_path().string()), nullptr);
}
