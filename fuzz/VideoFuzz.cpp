// Video files as the players read them: whatever the bytes, opening fails with a video result
// and leaves the stream closed, or the stream plays to its end, writing frames only inside the
// target; its sound track, when it opens, reads in whole sample frames, never more than asked
// for, first with a reading limit that moves on as a player's does, then to its end.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"
#include "platform/video/VideoResult.h"
#include "platform/video/VideoSoundTrack.h"
#include "platform/video/VideoStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr uint32_t kEdge = 64;
constexpr uint32_t kTrackBytes = 1u << 16;
constexpr uint32_t kTrackPiece = 1001;
constexpr int kSteps = 600;
constexpr int kLimitedReads = 100;
constexpr double kLimitStep = 0.1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFile file("video");
    if (!file.Write(data, size))
        return 0;

    plat::VideoStream stream;
    const plat::Result opened = stream.Open(file.path);
    if (plat::Failed(opened))
    {
        FuzzCheck(opened == plat::kVideoInvalidFile || opened == plat::kVideoUnsupportedStream);
        FuzzCheck(!stream.IsOpen());
        return 0;
    }
    FuzzCheck(stream.GetWidth() > 0 && stream.GetHeight() > 0);

    // Exactly the target's bytes, so a write past it is caught by the sanitizer.
    std::vector<uint8_t> bits(size_t{kEdge} * kEdge * 2);
    const plat::VideoFrameTarget target{bits.data(), kEdge * 2, kEdge, kEdge, plat::Format::R5G6B5};
    for (int step = 1; step <= kSteps; ++step)
    {
        const plat::VideoAdvance advance = stream.Advance(step * 0.1);
        if (advance == plat::VideoAdvance::Ended)
            break;
        if (advance == plat::VideoAdvance::NewFrame)
            stream.WriteFrame(target);
    }
    plat::VideoSoundTrack track;
    if (plat::Failed(track.Open(file.path)))
        return 0;
    const uint32_t frameBytes = track.GetFormat().blockAlign;
    FuzzCheck(frameBytes == 2 || frameBytes == 4);
    // Exactly the piece asked for, so a write past it is caught by the sanitizer.
    std::vector<uint8_t> piece(kTrackPiece);
    uint32_t total = 0;
    for (int read = 1; read <= kLimitedReads && total < kTrackBytes && !track.AtEnd(); ++read)
    {
        const uint32_t got = track.Read(piece.data(), kTrackPiece, read * kLimitStep);
        FuzzCheck(got <= kTrackPiece && got % frameBytes == 0);
        total += got;
    }
    while (total < kTrackBytes && !track.AtEnd())
    {
        const uint32_t read = track.Read(piece.data(), kTrackPiece);
        FuzzCheck(read <= kTrackPiece && read % frameBytes == 0);
        FuzzCheck(read == kTrackPiece / frameBytes * frameBytes || track.AtEnd());
        total += read;
    }
    return 0;
}
