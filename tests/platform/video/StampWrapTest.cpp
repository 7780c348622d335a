#include "platform/video/PacketReader.h"
#include "platform/video/VideoLibrary.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/video/TestVideoEdits.h"
#include "tests/platform/video/TestVideoFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using plat::video_detail::FilePlace;
using plat::video_detail::PacketPtr;
using plat::video_detail::PacketReader;
using plat::video_detail::ReadingStart;

constexpr int64_t kTsPacket = 188;
constexpr int64_t kCountSeconds = (int64_t{1} << 33) / 90000;

struct Stamps
{
    int64_t pts = 0;
    int64_t dts = 0;
};
using Read = std::map<std::pair<int, int64_t>, Stamps>;

// Every packet the reading hands out, by its stream and where it lies (the first of a place).
Read ReadAll(PacketReader& reader)
{
    Read read;
    PacketPtr packet;
    FilePlace place;
    while (reader.Read(packet, place))
        read.emplace(std::make_pair(packet->stream_index, place.pos),
                     Stamps{packet->pts, packet->dts});
    return read;
}

struct WrapCase
{
    const char* name;
    // Where the stamps start, before their count's top (0: at zero).
    int64_t secondsBeforeTop;
};

// A slideshow of pictures 12 s apart over 90 s of MP2 sound in MPEG-TS, its first picture decoded
// before the first stamp, its stamps starting at zero or wrapping in the count's last minute (the
// first stamp's rule carries them back below zero) or before it (it carries them on past the
// top).
const WrapCase kWrapCases[] = {
    {"starting_at_zero", 0},
    {"wrapping_20s_in", 20},
    {"wrapping_70s_in", 70},
};

// Every reading of a file puts each packet at one time, wherever it starts: the stamps of one
// started mid-file are carried past their count's wrap as those of the one that started at the
// file's start.
TEST(StampWrap, ALaterReadingStampsEachPacketAsTheFirst)
{
    ASSERT_NE(plat::GetVideoLibrary(), nullptr);
    const TempFolder folder;
    for (const WrapCase& c : kWrapCases)
    {
        SCOPED_TRACE(c.name);
        videotest::VideoSpec spec =
            videotest::AsFFmpegEncodes(8, {1, 12}, 90, "mpegts", AV_CODEC_ID_MP2);
        if (c.secondsBeforeTop > 0)
            spec.muxerOptions = {
                {"output_ts_offset", std::to_string(kCountSeconds - c.secondsBeforeTop)}};
        const std::string path = folder.Path(std::string(c.name) + ".ts");
        ASSERT_TRUE(videotest::WriteVideo(path, spec));

        PacketReader first;
        ASSERT_EQ(first.Open(path, {true, true}, 1 << 16), plat::kOk);
        const Read whole = ReadAll(first);
        ASSERT_GT(whole.size(), 100u);

        // Where each stream begins (a reading started at the first picture meets its decoding
        // stamp first), and a few places on.
        const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));
        std::vector<int64_t> starts = {size / 4, size / 2, size * 3 / 4};
        for (const int stream : {0, 1})
            starts.push_back(whole.lower_bound({stream, 0})->first.second);
        for (const int64_t at : starts)
        {
            SCOPED_TRACE(at);
            PacketReader later;
            const ReadingStart start{ReadingStart::Kind::Bytes, -1, at / kTsPacket * kTsPacket};
            ASSERT_EQ(later.Open(path, {true, true}, 1 << 16, start, &first), plat::kOk);
            const Read part = ReadAll(later);
            ASSERT_FALSE(part.empty());
            int differ = 0;
            for (const auto& [key, stamps] : part)
            {
                const auto found = whole.find(key);
                ASSERT_NE(found, whole.end()) << "a packet the first reading never gave";
                differ += found->second.pts != stamps.pts || found->second.dts != stamps.dts;
            }
            EXPECT_EQ(differ, 0) << " of " << part.size() << " packets stamped otherwise";
        }
    }
}
} // namespace
