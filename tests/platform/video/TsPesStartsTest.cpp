#include "platform/video/TsPesStarts.h"
#include "platform/video/ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
using plat::video_detail::TsPesStarts;

constexpr int kSound = 0x101;
constexpr int kPicture = 0x100;
constexpr int64_t kPacket = 188;
constexpr size_t kMany = 1 << 20;

// MPEG-TS packets as a muxer writes them: each stream's PES begins in a packet that says so
// (payload_unit_start) and holds its header, and goes on in packets that do not.
class TsBytes
{
  public:
    // One PES of `count` packets, its header stamped `pts` (and `dts`, when not negative).
    TsBytes& Pes(int pid, int count, int64_t pts = 0, int64_t dts = -1)
    {
        for (int nth = 0; nth < count; ++nth)
        {
            std::vector<uint8_t> packet(kPacket, 0xff);
            packet[0] = 0x47;
            packet[1] = static_cast<uint8_t>((nth == 0 ? 0x40 : 0) | (pid >> 8));
            packet[2] = static_cast<uint8_t>(pid & 0xff);
            packet[3] = static_cast<uint8_t>(0x10 | (counts[pid]++ & 0x0f));
            if (nth == 0)
            {
                const std::vector<uint8_t> header = PesHeader(pts, dts);
                std::copy(header.begin(), header.end(), packet.begin() + 4);
            }
            bytes.insert(bytes.end(), packet.begin(), packet.end());
        }
        return *this;
    }
    // A packet of a table (the program or service table) carrying its count.
    TsBytes& Table(int pid, int count)
    {
        std::vector<uint8_t> packet(kPacket, 0xff);
        packet[0] = 0x47;
        packet[1] = static_cast<uint8_t>(0x40 | (pid >> 8));
        packet[2] = static_cast<uint8_t>(pid & 0xff);
        packet[3] = static_cast<uint8_t>(0x10 | (count & 0x0f));
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        return *this;
    }
    TsBytes& Garbage(int count)
    {
        bytes.insert(bytes.end(), static_cast<size_t>(count), 0x00);
        return *this;
    }
    int64_t Size() const { return static_cast<int64_t>(bytes.size()); }
    const std::vector<uint8_t>& Bytes() const { return bytes; }

    std::string Write(const std::string& name) const
    {
        const std::string path = (std::filesystem::temp_directory_path() / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

  private:
    static void PutStamp(std::vector<uint8_t>& out, int prefix, int64_t stamp)
    {
        out.push_back(static_cast<uint8_t>((prefix << 4) | (((stamp >> 30) & 7) << 1) | 1));
        out.push_back(static_cast<uint8_t>((stamp >> 22) & 0xff));
        out.push_back(static_cast<uint8_t>((((stamp >> 15) & 0x7f) << 1) | 1));
        out.push_back(static_cast<uint8_t>((stamp >> 7) & 0xff));
        out.push_back(static_cast<uint8_t>(((stamp & 0x7f) << 1) | 1));
    }
    static std::vector<uint8_t> PesHeader(int64_t pts, int64_t dts)
    {
        std::vector<uint8_t> out = {0, 0, 1, 0xc0, 0, 0, 0x80};
        out.push_back(dts >= 0 ? 0xc0 : 0x80);
        out.push_back(dts >= 0 ? 10 : 5);
        PutStamp(out, dts >= 0 ? 3 : 2, pts);
        if (dts >= 0)
            PutStamp(out, 1, dts);
        return out;
    }

    std::vector<uint8_t> bytes;
    std::map<int, int> counts;
};

struct Found
{
    TsPesStarts::Search search;
    uint64_t read = 0;
};

Found Find(const std::string& path, int pid, int64_t from, size_t mostPassed = kMany)
{
    Found found;
    found.search = TsPesStarts::FindFirst(path, pid, from, {kSound}, mostPassed, found.read);
    return found;
}

// Sound for far longer than a search reads at once (its PES every 8 packets), then the first
// picture's PES.
TEST(TsPesStartsFindFirst, FindsAStreamsFirstPesPastMegabytesOfAnother)
{
    TsBytes file;
    for (int pes = 0; pes < 1500; ++pes)
        file.Pes(kSound, 8, 3000 * pes);
    const int64_t picture = file.Size();
    file.Pes(kPicture, 40);
    const int64_t soundAgain = file.Size();
    file.Pes(kSound, 100);
    const std::string path = file.Write("ts_pes_first.ts");

    struct Case
    {
        int pid;
        int64_t from;
        int64_t found;
    };
    for (const Case& c : {Case{kPicture, 0, picture}, Case{kPicture, 5000 * kPacket, picture},
                          Case{kPicture, picture, picture}, Case{kSound, 0, 0},
                          Case{kSound, 8 * kPacket, 8 * kPacket},
                          Case{kSound, 9 * kPacket, 16 * kPacket},
                          Case{kSound, picture, soundAgain}, Case{0x200, 0, -1},
                          Case{kPicture, picture + kPacket, -1}})
    {
        const Found found = Find(path, c.pid, c.from);
        EXPECT_EQ(found.search.first, c.found) << "pid " << c.pid << " from " << c.from;
        EXPECT_GT(found.read, 0u);
        EXPECT_LE(found.read, static_cast<uint64_t>(file.Size() - c.from));
    }
    // What lies past the start found is not read much further than the least block.
    EXPECT_LE(Find(path, kSound, 0).read, uint64_t{16} << 10);
    EXPECT_LE(Find(path, kPicture, 0).read, static_cast<uint64_t>(picture * 33 / 32 + (16 << 10)));
    std::filesystem::remove(path);
}

// The PES of the other streams passed on the way, with the stamps of their headers (33 bits; a
// decoding stamp where the header has one), in the file's order, each once; too many of them,
// and the search gives up rather than keep them.
TEST(TsPesStartsFindFirst, KeepsThePesOfOtherStreamsItPasses)
{
    TsBytes file;
    std::vector<int64_t> soundAt;
    for (int pes = 0; pes < 2000; ++pes)
    {
        soundAt.push_back(file.Size());
        if (pes == 1000)
            file.Pes(kSound, 3, (int64_t{1} << 32) + 5, (int64_t{1} << 32) + 2);
        else
            file.Pes(kSound, 3, 1800 * pes);
    }
    const int64_t picture = file.Size();
    file.Pes(kPicture, 2).Pes(kSound, 3, 1800 * 2000);
    const std::string path = file.Write("ts_pes_passed.ts");

    const Found found = Find(path, kPicture, 0);
    ASSERT_EQ(found.search.first, picture);
    const std::vector<TsPesStarts::Header>& passed = found.search.passed;
    ASSERT_EQ(passed.size(), soundAt.size()) << "every PES before the picture, and none after";
    for (size_t pes = 0; pes < passed.size(); ++pes)
    {
        SCOPED_TRACE(pes);
        EXPECT_EQ(passed[pes].pid, kSound);
        EXPECT_EQ(passed[pes].pos, soundAt[pes]);
        const int64_t pts = pes == 1000 ? (int64_t{1} << 32) + 5 : 1800 * int64_t(pes);
        EXPECT_EQ(passed[pes].pts, pts);
        EXPECT_EQ(passed[pes].dts, pes == 1000 ? (int64_t{1} << 32) + 2 : pts);
    }

    const Found later = Find(path, kPicture, soundAt[1500]);
    ASSERT_EQ(later.search.passed.size(), 500u);
    EXPECT_EQ(later.search.passed.front().pos, soundAt[1500]);

    EXPECT_EQ(Find(path, kPicture, 0, 1999).search.first, -1);
    std::filesystem::remove(path);
}

// What the search reads is kept for the reading that reads it next, as long as a block fits in
// the room given: the file's bytes from where it began. The start and the PES passed are the same
// whatever is kept.
TEST(TsPesStartsFindFirst, KeepsTheBytesItReadsWhileThereIsRoom)
{
    TsBytes file;
    for (int pes = 0; pes < 1500; ++pes)
        file.Pes(kSound, 8, 3000 * pes);
    const int64_t picture = file.Size();
    file.Pes(kPicture, 40).Pes(kSound, 100);
    const std::string path = file.Write("ts_pes_kept.ts");
    constexpr size_t kSearchBlock = 1 << 20;

    for (const int64_t from : {int64_t{0}, 5000 * kPacket + 17})
        for (const size_t room : {size_t{0}, size_t{100000}, size_t{1} << 20, size_t{8} << 20})
        {
            SCOPED_TRACE(testing::Message() << "from " << from << ", room " << room);
            const Found plain = Find(path, kPicture, from);
            plat::video_detail::ReadAhead kept(from, room);
            uint64_t read = 0;
            const TsPesStarts::Search search =
                TsPesStarts::FindFirst(path, kPicture, from, {kSound}, kMany, read, &kept);
            EXPECT_EQ(search.first, picture);
            EXPECT_EQ(search.passed.size(), plain.search.passed.size());
            EXPECT_EQ(read, plain.read);
            EXPECT_EQ(kept.From(), from);
            EXPECT_LE(kept.Held(), std::min<uint64_t>(room, read));
            EXPECT_GE(kept.Held() + kSearchBlock, std::min<uint64_t>(room, read));
            std::vector<uint8_t> bytes(kept.Held());
            EXPECT_EQ(kept.Serve(from, bytes.data(), bytes.size()), bytes.size());
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.Bytes().begin() + from));
        }
    std::filesystem::remove(path);
}

// Damage that breaks the packets' rhythm may have hidden the start: the search says it cannot
// tell rather than naming a later one.
TEST(TsPesStartsFindFirst, DamageBeforeTheStartIsNotSearchedPast)
{
    TsBytes file;
    file.Pes(kSound, 6000).Garbage(57).Pes(kSound, 20).Pes(kPicture, 5);
    const std::string path = file.Write("ts_pes_damaged.ts");
    EXPECT_EQ(Find(path, kPicture, 0).search.first, -1);
    std::filesystem::remove(path);
}

// A reading keeps the headers of the PES it has seen, whole ones only, so that a search need not
// read those bytes again; it cannot tell of bytes it has not seen, or saw out of order.
TEST(TsPesStartsSeen, KeepsTheHeadersOfThePesSeen)
{
    TsBytes file;
    std::vector<int64_t> soundAt;
    for (int pes = 0; pes < 300; ++pes)
    {
        soundAt.push_back(file.Size());
        file.Pes(kSound, 2, 1800 * pes).Pes(kPicture, 1, 3600 * pes, 3600 * pes - 7200);
    }
    // Read as a reading does, in blocks that cut packets.
    const std::vector<uint8_t>& bytes = file.Bytes();
    constexpr size_t kBlock = 4096;
    TsPesStarts starts;
    for (size_t at = 0; at < bytes.size(); at += kBlock)
        starts.Seen(static_cast<int64_t>(at), bytes.data() + at,
                    std::min(kBlock, bytes.size() - at));

    std::vector<TsPesStarts::Header> sound;
    ASSERT_TRUE(starts.HeadersFrom(soundAt[100], {kSound}, sound));
    EXPECT_GT(sound.size(), 150u) << "a header is left out only where a block cuts it";
    int64_t before = soundAt[100] - 1;
    for (const TsPesStarts::Header& pes : sound)
    {
        EXPECT_EQ(pes.pid, kSound);
        EXPECT_GT(pes.pos, before);
        const auto nth = std::find(soundAt.begin(), soundAt.end(), pes.pos) - soundAt.begin();
        ASSERT_LT(nth, 300);
        EXPECT_EQ(pes.pts, 1800 * nth);
        before = pes.pos;
    }
    std::vector<TsPesStarts::Header> pictures;
    ASSERT_TRUE(starts.HeadersFrom(0, {kPicture}, pictures));
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back().dts, pictures.back().pts - 7200);

    TsPesStarts fromMidFile;
    fromMidFile.Seen(4000, bytes.data() + 4000, 20000);
    std::vector<TsPesStarts::Header> none;
    EXPECT_FALSE(fromMidFile.HeadersFrom(0, {kSound}, none)) << "bytes it has not seen";
}

// Files put together with `cat`: each one's streams count from its own start, so the counts break
// where the next begins. A table sent twice, and the count wrapping, begin nothing.
TEST(TsPesStartsSeen, FindsWhereTheMultiplexesOfFilesPutTogetherBegin)
{
    constexpr int kPrograms = 0x00;
    constexpr int kServices = 0x11;
    // Each table counts on from where its file starts it.
    const auto file = [](int programsFrom, int servicesFrom, int tables)
    {
        TsBytes bytes;
        for (int nth = 0; nth < tables; ++nth)
            bytes.Table(kPrograms, programsFrom + nth)
                .Table(kServices, servicesFrom + nth)
                .Pes(kSound, 2, 1800 * nth);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<TsBytes> parts;
        bool begins;
    };
    TsBytes repeated = file(0, 0, 5);
    repeated.Table(kPrograms, 4);
    const Case cases[] = {
        {"one file, its counts wrapping", {file(0, 7, 40)}, false},
        {"a table sent twice", {repeated, file(5, 5, 5)}, false},
        {"two files", {file(0, 0, 21), file(0, 0, 10)}, true},
        {"the service table alone breaking", {file(0, 0, 6), file(6, 0, 4)}, true},
        {"the tables' counts repeating, the sound's breaking",
         {file(0, 0, 5), file(4, 4, 5)},
         true},
    };
    for (const Case& c : cases)
        for (const size_t block : {size_t{1000}, size_t{4096}})
        {
            std::vector<uint8_t> bytes;
            int64_t joinedAt = -1;
            for (const TsBytes& part : c.parts)
            {
                if (!bytes.empty())
                    joinedAt = static_cast<int64_t>(bytes.size());
                bytes.insert(bytes.end(), part.Bytes().begin(), part.Bytes().end());
            }
            TsPesStarts starts;
            std::vector<int64_t> found;
            for (size_t at = 0; at < bytes.size(); at += block)
            {
                starts.Seen(static_cast<int64_t>(at), bytes.data() + at,
                            std::min(block, bytes.size() - at));
                for (const int64_t pos : starts.TakeMultiplexStarts())
                    found.push_back(pos);
            }
            // Where the first table of the next file that breaks its count lies.
            EXPECT_EQ(found.size(), c.begins ? 1u : 0u)
                << c.what << ", read " << block << " bytes at a time";
            if (c.begins && found.size() == 1)
            {
                EXPECT_TRUE(found[0] == joinedAt || found[0] == joinedAt + kPacket)
                    << c.what << ": " << found[0] << " for a join at " << joinedAt;
            }
        }

    // A reading that starts mid-file knows no count before its first table.
    const TsBytes two[] = {file(0, 0, 21), file(0, 0, 10)};
    std::vector<uint8_t> bytes = two[0].Bytes();
    bytes.insert(bytes.end(), two[1].Bytes().begin(), two[1].Bytes().end());
    const size_t joinedAt = two[0].Bytes().size();
    TsPesStarts fromTheJoin;
    fromTheJoin.Seen(static_cast<int64_t>(joinedAt), bytes.data() + joinedAt,
                     bytes.size() - joinedAt);
    EXPECT_TRUE(fromTheJoin.TakeMultiplexStarts().empty());
}

// A packet lost breaks its stream's count: a multiplex may begin there, but does not begin.
TEST(TsPesStartsSeen, ABrokenStreamCountMayBeginAMultiplex)
{
    TsBytes file;
    for (int nth = 0; nth < 20; ++nth)
        file.Table(0x00, nth).Pes(kSound, 3, 1800 * nth);
    std::vector<uint8_t> bytes = file.Bytes();
    const size_t lost = 10 * 4 * kPacket + 2 * kPacket;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(lost),
                bytes.begin() + static_cast<std::ptrdiff_t>(lost + kPacket));
    TsPesStarts starts;
    starts.Seen(0, bytes.data(), bytes.size());
    EXPECT_TRUE(starts.TakeMultiplexStarts().empty());
    EXPECT_EQ(starts.TakeCountBreaks(), std::vector<int64_t>{static_cast<int64_t>(lost)});
}

} // namespace
