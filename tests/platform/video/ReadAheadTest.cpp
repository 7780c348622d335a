#include "platform/video/ReadAhead.h"
#include "platform/video/VideoFileInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
using plat::video_detail::ReadAhead;

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Fills the room of `ahead` with the bytes of `file` from its start on, `step` at a time.
void Fill(ReadAhead& ahead, const std::vector<uint8_t>& file, size_t step)
{
    while (ahead.Room() > 0 && ahead.End() < static_cast<int64_t>(file.size()))
    {
        const size_t size = std::min({step, ahead.Room(), file.size() - ahead.End()});
        std::memcpy(ahead.Tail(), file.data() + ahead.End(), size);
        ahead.Append(size);
    }
}

// The bytes held are served from where they are asked for, and those before are given back; what
// lies outside them is not served.
TEST(ReadAhead, ServesTheBytesHeldAndGivesBackThosePassed)
{
    const std::vector<uint8_t> file = RandomBytes(7 << 20, 1);
    const int64_t from = 1000;
    ReadAhead ahead(from, 5 << 20);
    EXPECT_EQ(ahead.Room(), size_t{5} << 20);
    while (ahead.Room() > 0)
    {
        const size_t size = std::min<size_t>(100000, ahead.Room());
        std::memcpy(ahead.Tail(), file.data() + ahead.End(), size);
        ahead.Append(size);
    }
    EXPECT_EQ(ahead.From(), from);
    EXPECT_EQ(ahead.End(), from + (5 << 20));

    std::vector<uint8_t> into(40000);
    EXPECT_EQ(ahead.Serve(from - 1, into.data(), into.size()), 0u) << "before the bytes held";
    EXPECT_EQ(ahead.Serve(ahead.End(), into.data(), into.size()), 0u) << "past them";
    // Served a block at a time across the huge pages given back on the way, with a skip.
    int64_t at = from + 7;
    while (at < ahead.End())
    {
        const size_t served = ahead.Serve(at, into.data(), into.size());
        ASSERT_GT(served, 0u) << at;
        ASSERT_TRUE(std::equal(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(served),
                               file.begin() + at))
            << "bytes served at " << at;
        at += static_cast<int64_t>(served);
        EXPECT_EQ(ahead.From(), at) << "the bytes passed are given back";
        if (at > from + (2 << 20) && at < from + (2 << 20) + 40000)
            at += 123457;
    }
    EXPECT_EQ(ahead.Held(), 0u);
    EXPECT_EQ(ahead.Serve(at - 1, into.data(), into.size()), 0u) << "given back";
}

// A bound set later gives back what is held past it and the room for more.
TEST(ReadAhead, KeepsNoMoreThanItsBound)
{
    const std::vector<uint8_t> file = RandomBytes(3 << 20, 2);
    ReadAhead ahead(0, 3 << 20);
    Fill(ahead, file, 1 << 20);
    ASSERT_EQ(ahead.Held(), size_t{3} << 20);
    ahead.Keep(1 << 20);
    EXPECT_EQ(ahead.Held(), size_t{1} << 20);
    EXPECT_EQ(ahead.Room(), 0u);
    std::vector<uint8_t> into(1 << 20);
    EXPECT_EQ(ahead.Serve(0, into.data(), into.size()), size_t{1} << 20);
    EXPECT_TRUE(std::equal(into.begin(), into.end(), file.begin()));

    ReadAhead partly(0, 3 << 20);
    Fill(partly, file, 100000);
    partly.Keep(5 << 20);
    EXPECT_EQ(partly.Held(), size_t{3} << 20) << "a bound above what is held takes nothing";
    ReadAhead roomy(0, 3 << 20);
    roomy.Keep(200000);
    EXPECT_EQ(roomy.Room(), 200000u);

    ReadAhead moved = std::move(partly);
    EXPECT_EQ(partly.Held(), 0u);
    EXPECT_EQ(moved.Serve(5, into.data(), 10), 10u);
    EXPECT_TRUE(std::equal(into.begin(), into.begin() + 10, file.begin() + 5));
    EXPECT_EQ(ReadAhead(0, 0).Room(), 0u);
}

// A reading of a file through its input gets the file's bytes whether they come from the file or
// from what was read ahead for it, and counts only those it read from the file.
TEST(VideoFileInput, ServesTheBytesReadAheadWithoutReadingThemAgain)
{
    const std::vector<uint8_t> file = RandomBytes(3 << 20, 3);
    const std::string path = (std::filesystem::temp_directory_path() / "read_ahead.bin").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    // The bytes kept start off a block's edge, so that a block read runs up to them.
    const int64_t keptFrom = (1 << 20) + 100;
    struct Case
    {
        const char* name;
        size_t kept;
        size_t boundAfter;
        uint64_t fromFile;
    };
    for (const Case& c :
         {Case{"none", 0, 0, file.size()}, Case{"a megabyte", 1 << 20, 1 << 20, (2 << 20)},
          Case{"bounded to 256 KB", 1 << 20, 256 << 10, (3 << 20) - (256 << 10)}})
    {
        SCOPED_TRACE(c.name);
        AVIOContext* input = plat::video_detail::OpenFileInput(path, 32 << 10);
        ASSERT_NE(input, nullptr);
        ReadAhead ahead(keptFrom, c.kept);
        while (ahead.Room() > 0)
        {
            const size_t size = ahead.Room();
            std::memcpy(ahead.Tail(), file.data() + ahead.End(), size);
            ahead.Append(size);
        }
        plat::video_detail::KeepAhead(input, std::move(ahead));
        EXPECT_EQ(plat::video_detail::AheadBytes(input), c.kept);
        plat::video_detail::KeepAheadAtMost(input, c.boundAfter);
        EXPECT_EQ(plat::video_detail::AheadBytes(input), std::min(c.kept, c.boundAfter));

        std::vector<uint8_t> read;
        std::vector<uint8_t> block(32 << 10);
        for (;;)
        {
            const int got =
                input->read_packet(input->opaque, block.data(), static_cast<int>(block.size()));
            if (got <= 0)
                break;
            read.insert(read.end(), block.begin(), block.begin() + got);
        }
        EXPECT_TRUE(read == file) << "read " << read.size() << " bytes";
        EXPECT_EQ(plat::video_detail::FileBytesRead(input), c.fromFile);
        EXPECT_EQ(plat::video_detail::AheadBytes(input), 0u);
        plat::video_detail::CloseFileInput(input);
    }
    std::filesystem::remove(path);
}

} // namespace
