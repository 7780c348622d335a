/*
 * Checks that values collected by a file writer reach the disk correctly on Save, or not at all.
 * The Write calls only add to a buffer; Save finds the target ignoring case, replaces it as a
 * whole and can be called again with the same result. Files are read back through CPFileReader or
 * compared byte by byte, and the folder listing shows whether anything was left beside them.
 */
#include "core/PFileWriter.h"

#include "core/PFileReader.h"
#include "core/PResult.h"
#include "core/PScramble.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

TEST(PFileWriterTest, RoundTripsRecordsThroughTheReader)
{
    TempFolder folder;
    CPFileWriter writer(folder.Path("Saves\\Slot.SAV"));
    // Made after the writer and spelled in other case, so the path can only be matched to the
    // folder during Save.
    std::filesystem::create_directories(folder.Path("saves"));
    writer.WriteInt(-7);
    writer.WriteFloat(-0.25f);
    writer.WriteString("abc");
    writer.WriteString("");
    const char raw[] = {'\x01', '\x02'};
    writer.Write(raw, 2);
    ASSERT_EQ(writer.Save(), plat::kOk);

    // Offset 8 skips the int and the float. A string is stored as a four-byte count and its
    // characters without a closing zero, 4 + 3 = 7 bytes; the length is given because the literal
    // contains zeros.
    EXPECT_EQ(folder.Read("saves/Slot.SAV").substr(8, 7), std::string("\x03\0\0\0abc", 7));
    CPFileReader reader(folder.Path("SAVES\\slot.sav"));
    ASSERT_EQ(reader.Load(), plat::kOk);
    EXPECT_EQ(reader.ReadInt(), -7);
    EXPECT_EQ(reader.ReadFloat(), -0.25f);
    EXPECT_EQ(reader.ReadString(), "abc");
    EXPECT_EQ(reader.ReadString(), "");
    char back[2] = {};
    EXPECT_EQ(reader.Read(back, 2), plat::kOk);
    EXPECT_EQ(std::string(back, 2), std::string(raw, 2));
    EXPECT_EQ(reader.GetCursor(), reader.GetLength());
}

TEST(PFileWriterTest, ReplacesTheFileOfAnyCaseWithoutLeftovers)
{
    TempFolder folder;
    folder.Write("scores.dat", "old contents that are longer");
    CPFileWriter writer(folder.Path("Scores.DAT"));
    writer.WriteInt(1);
    ASSERT_EQ(writer.Save(), plat::kOk);
    // The existing spelling is kept. A second name here would be a copy in other case or a
    // leftover of the saving.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"scores.dat"});
    EXPECT_EQ(folder.Read("scores.dat"), std::string("\x01\0\0\0", 4));

    CPFileWriter empty(folder.Path("empty.bin"));
    ASSERT_EQ(empty.Save(), plat::kOk);
    EXPECT_TRUE(std::filesystem::exists(folder.Path("empty.bin")));
    EXPECT_EQ(folder.Read("empty.bin"), "");
}

TEST(PFileWriterTest, FailsWithoutTouchingExistingFiles)
{
    TempFolder folder;
    folder.Write("sub/keep.txt", "keep");
    CPFileWriter intoMissingFolder(folder.Path("nowhere\\file.bin"));
    intoMissingFolder.WriteInt(5);
    EXPECT_EQ(intoMissingFolder.Save(), plat::kFail);

    // This name matches the folder "sub", which must not be replaced by a file.
    CPFileWriter ontoFolder(folder.Path("Sub"));
    ontoFolder.WriteInt(5);
    EXPECT_EQ(ontoFolder.Save(), plat::kFail);
    EXPECT_EQ(folder.Read("sub/keep.txt"), "keep");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"sub"});
}

// Past the process's file-size limit the write fails as on a full disk: the program goes on,
// the old file stays whole and nothing is left beside it.
TEST(PFileWriterTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    TempFolder folder;
    folder.Write("setup.ini", "old");
    // Run in a child because the limit would hold for all later tests too. SIGXFSZ is set to its
    // default, which ends the process, so Save has to deal with the signal itself. The 4096 bytes
    // are far over the limit of 64. Exit code 2 means the limit could not be set, 1 that Save
    // succeeded or the old file was not kept alone and whole.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            small.rlim_cur = small.rlim_max = 64;
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
                std::_Exit(2);
            CPFileWriter writer(folder.Path("setup.ini"));
            const std::string bytes(4096, 'n');
            writer.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
            const bool failed = writer.Save() == plat::kFail;
            const bool kept = folder.Read("setup.ini") == "old" && folder.Names().size() == 1;
            std::_Exit(failed && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PFileWriterTest, ScramblesTheFileButNotTheBuffer)
{
    TempFolder folder;
    const std::string plain(kScrambleTableSize + 1, '\x10');
    CPFileWriter writer(folder.Path("scores.dat"), true);
    writer.Write(plain.data(), static_cast<int32_t>(plain.size()));
    ASSERT_EQ(writer.Save(), plat::kOk);
    const std::string first = folder.Read("scores.dat");
    // Saved twice: scrambling the buffer in place would make the second file differ from the
    // first.
    ASSERT_EQ(writer.Save(), plat::kOk);
    EXPECT_EQ(folder.Read("scores.dat"), first);

    ASSERT_EQ(first.size(), plain.size());
    EXPECT_NE(first, plain);
    // The text is one byte longer than the table, so its last byte is scrambled with table byte 0
    // again, just like the first.
    EXPECT_EQ(static_cast<uint8_t>(first.back()), static_cast<uint8_t>(first.front()));
    // Scrambling adds the table byte to the plain byte; the cast keeps the sum within 8 bits.
    EXPECT_EQ(static_cast<uint8_t>(first.front()),
              static_cast<uint8_t>(0x10 + ScrambleTableByte(0)));

    CPFileReader reader(folder.Path("scores.dat"), true);
    ASSERT_EQ(reader.Load(), plat::kOk);
    EXPECT_EQ(std::string(reader.GetData(), reader.GetLength()), plain);
}
