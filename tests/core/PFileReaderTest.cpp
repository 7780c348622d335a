/*
 * Checks loading a whole file into memory and reading typed values from it through a cursor. Load
 * looks for a loose file first, ignoring case, and then for an entry in the global archive table;
 * bytes can be unscrambled on the way. The Read calls then move the cursor forward, and a read
 * beyond the end gives zeros or an empty string and raises a flag that stays until the next Load.
 */
#include "core/PFileReader.h"

#include "core/PArchiveTable.h"
#include "core/PResult.h"
#include "core/PScramble.h"
#include "core/PStringUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
// Built from numbers so that zero bytes can stand inside; a plain literal would end at the first
// one.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Taken by value, so the caller keeps its unscrambled text for comparing.
std::string Scrambled(std::string bytes)
{
    ScrambleBuffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

// Keeps the global archive table empty for the other tests.
class PFileReaderArchiveTest : public ::testing::Test
{
  protected:
    void TearDown() override { GetArchiveTable().clear(); }
    TempFolder folder;
};
} // namespace

TEST(PFileReaderTest, LoadsWholeFilesByGameName)
{
    TempFolder folder;
    folder.Write("Data/Meshes/Car.RDF", "car bytes");
    folder.Write("empty.txt", "");

    CPFileReader mixed(folder.Path("DATA\\meshes\\CAR.rdf"));
    ASSERT_EQ(mixed.Load(), plat::kOk);
    EXPECT_EQ(std::string(mixed.GetData(), mixed.GetLength()), "car bytes");
    // The reported name is the full path in lower case, folders included, so the expected one is
    // lowered as a whole.
    std::string lowered = folder.Path("Data\\Meshes\\Car.RDF");
    ToLower(lowered);
    EXPECT_EQ(mixed.GetFileName(), lowered);

    CPFileReader empty(folder.Path("Empty.TXT"));
    // An empty file is a success with length 0, unlike the missing file below, which fails with
    // the same length.
    EXPECT_EQ(empty.Load(), plat::kOk);
    EXPECT_EQ(empty.GetLength(), 0);

    CPFileReader missing(folder.Path("Data\\none.rdf"));
    EXPECT_EQ(missing.Load(), plat::kFail);
    EXPECT_EQ(missing.GetLength(), 0);
    // Even after a failed load the data pointer can be used to build an empty string.
    EXPECT_NE(missing.GetData(), nullptr);

    CPFileReader directory(folder.Path("Data\\Meshes"));
    EXPECT_EQ(directory.Load(), plat::kFail);
}

TEST(PFileReaderTest, ReadsLittleEndianRecords)
{
    TempFolder folder;
    // Low byte first: FE FF FF FF is -2, 00 00 C0 3F is 0x3FC00000 or 1.5, and 5 is the length of
    // the string that follows.
    folder.Write("rec.bin", Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 5, 0, 0, 0, 'a',
                                   'b', 0, 'c', 'd', 7}));
    CPFileReader reader(folder.Path("rec.bin"));
    ASSERT_EQ(reader.Load(), plat::kOk);
    EXPECT_EQ(reader.ReadInt(), -2);
    EXPECT_EQ(reader.ReadFloat(), 1.5f);
    EXPECT_EQ(reader.ReadString(), "ab");
    // The string ends at its zero byte, but the cursor passes all five counted bytes: 4 + 4 + 4 +
    // 5 = 17.
    EXPECT_EQ(reader.GetCursor(), 17);
    char last = 0;
    EXPECT_EQ(reader.Read(&last, 1), plat::kOk);
    EXPECT_EQ(last, 7);
    // Reading exactly up to the end does not count as reading past it.
    EXPECT_FALSE(reader.ReadPastEnd());
}

TEST(PFileReaderTest, ReadsPastTheEndFailCleanly)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int32_t cursorAfter;
    };
    // Each bad string uses up whatever is left, so the cursor ends at the file size. In the huge
    // case the count is 2147483647, and adding it to the cursor position 4 would overflow 32 bits.
    const Case cases[] = {
        {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}), 6},
        {"count beyond data", Bytes({10, 0, 0, 0, 'a', 'b'}), 6},
        {"huge count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'}), 5},
        {"count cut short", Bytes({3, 0}), 2},
    };
    TempFolder folder;
    for (const Case& c : cases)
    {
        folder.Write("short.bin", c.bytes);
        CPFileReader reader(folder.Path("short.bin"));
        ASSERT_EQ(reader.Load(), plat::kOk) << c.name;
        EXPECT_EQ(reader.ReadString(), "") << c.name;
        EXPECT_EQ(reader.GetCursor(), c.cursorAfter) << c.name;
        EXPECT_TRUE(reader.ReadPastEnd()) << c.name;
    }

    folder.Write("two.bin", Bytes({0x34, 0x12}));
    CPFileReader reader(folder.Path("two.bin"));
    ASSERT_EQ(reader.Load(), plat::kOk);
    // Only two of four bytes are there; the missing high bytes count as zero.
    EXPECT_EQ(reader.ReadInt(), 0x1234);
    EXPECT_EQ(reader.ReadInt(), 0);
    // Filled with ones so that the zeros left by a failed read can be seen.
    char buffer[4] = {1, 1, 1, 1};
    EXPECT_EQ(reader.Read(buffer, -1), plat::kFail);
    EXPECT_EQ(reader.Read(buffer, 4), plat::kFail);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    EXPECT_EQ(reader.GetCursor(), 2);
}

TEST(PFileReaderTest, UnscramblesWhenAsked)
{
    TempFolder folder;
    // Five bytes longer than the scramble table, so the table has to start over within the file.
    std::string plain(kScrambleTableSize + 5, 'x');
    folder.Write("s.dat", Scrambled(plain));

    CPFileReader scrambled(folder.Path("s.dat"), true);
    ASSERT_EQ(scrambled.Load(), plat::kOk);
    EXPECT_EQ(std::string(scrambled.GetData(), scrambled.GetLength()), plain);

    CPFileReader raw(folder.Path("s.dat"));
    ASSERT_EQ(raw.Load(), plat::kOk);
    EXPECT_EQ(std::string(raw.GetData(), raw.GetLength()), Scrambled(plain));
}

TEST_F(PFileReaderArchiveTest, FallsBackToArchiveEntries)
{
    const std::string entry = "entry bytes";
    // Four bytes of "head" put the entry at offset 4. It is scrambled on its own, from the start
    // of the table, and comes out plain below although the reader was not asked to unscramble.
    folder.Write("pack.dat", "head" + Scrambled(entry) + "tail");
    folder.Write("loose.txt", "loose");

    CPArchiveRecord missingArchive;
    missingArchive.archivePath = folder.Path("gone.dat");
    // The same entry name also stands in an archive that does not exist and is listed first, so
    // the search has to carry on to the next archive.
    missingArchive.entries["data\\in pack.txt"] = {0, 3};
    CPArchiveRecord pack;
    pack.archivePath = folder.Path("Pack.DAT");
    pack.entries["data\\in pack.txt"] = {4, static_cast<int32_t>(entry.size())};
    pack.entries["data\\too long.txt"] = {4, INT_MAX};
    pack.entries["data\\bad offset.txt"] = {1000, 1};
    // A loose file and an archive entry share this name; the loose file must win.
    pack.entries[folder.Path("loose.txt")] = {0, 4};
    GetArchiveTable() = {missingArchive, pack};

    CPFileReader inPack("Data\\In Pack.txt");
    ASSERT_EQ(inPack.Load(), plat::kOk);
    EXPECT_EQ(std::string(inPack.GetData(), inPack.GetLength()), entry);

    CPFileReader tooLong("data\\too long.txt");
    EXPECT_EQ(tooLong.Load(), plat::kFail);
    // The claimed length is INT_MAX, but from offset 4 only the 11 entry bytes and the 4 of "tail"
    // exist.
    EXPECT_LE(tooLong.GetLength(), static_cast<int32_t>(entry.size()) + 4);

    CPFileReader badOffset("data\\bad offset.txt");
    EXPECT_EQ(badOffset.Load(), plat::kFail);

    CPFileReader loose(folder.Path("loose.txt"));
    ASSERT_EQ(loose.Load(), plat::kOk);
    EXPECT_EQ(std::string(loose.GetData(), loose.GetLength()), "loose");

    CPFileReader absent("data\\absent.txt");
    EXPECT_EQ(absent.Load(), plat::kFail);
}

TEST(PFileReaderTest, ReloadStartsOverAndNeverWritesOutsideTheDestination)
{
    TempFolder folder;
    folder.Write("grow.bin", Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    CPFileReader reader(folder.Path("grow.bin"));
    ASSERT_EQ(reader.Load(), plat::kOk);
    // The file holds three numbers, so the fourth call is the one that runs past the end.
    reader.ReadInt();
    reader.ReadInt();
    reader.ReadInt();
    reader.ReadInt();
    ASSERT_TRUE(reader.ReadPastEnd());

    // A shorter file in its place: the cursor goes back to the start.
    folder.Write("grow.bin", Bytes({7, 0, 0, 0}));
    ASSERT_EQ(reader.Load(), plat::kOk);
    EXPECT_EQ(reader.GetCursor(), 0);
    EXPECT_FALSE(reader.ReadPastEnd());
    EXPECT_EQ(reader.ReadInt(), 7);

    // A failed load leaves nothing to read; the bytes around the destination stay.
    std::filesystem::remove(folder.Path("grow.bin"));
    EXPECT_EQ(reader.Load(), plat::kFail);
    EXPECT_EQ(reader.GetCursor(), 0);
    // The nines stand guard on both sides of the four-byte destination; only the ones between them
    // may turn to zero.
    char guarded[12] = {9, 9, 9, 9, 1, 1, 1, 1, 9, 9, 9, 9};
    EXPECT_EQ(reader.Read(guarded + 4, 4), plat::kFail);
    EXPECT_EQ(std::string(guarded, 12), Bytes({9, 9, 9, 9, 0, 0, 0, 0, 9, 9, 9, 9}));
}
