// Video files as the players read them: whatever the bytes, opening fails with a video result
// and leaves the stream closed, or the stream plays to its end, writing frames only inside the
// target, while its sound track, when it opens beside it on the same reader (at the start, or
// where the file first shows it), reads in whole sample frames, never more than asked for, step
// by step as a player's does, then to its end.
// Inputs of odd size are read with small reader bounds, as large files meet the usual ones: a
// stream stored past what the queues hold gets a reading of its own.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"
#include "platform/video/VideoReaderBounds.h"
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
constexpr size_t kSmallQueueBytes = size_t{16} << 10;

// One read of the track, checked: whole sample frames, never more than asked for.
uint32_t ReadPiece(plat::VideoSoundTrack& track, std::vector<uint8_t>& piece)
{
    const uint32_t frameBytes = track.GetFormat().blockAlign;
    const uint32_t read = track.Read(piece.data(), kTrackPiece);
    FuzzCheck(read <= kTrackPiece && read % frameBytes == 0);
    return read;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFile file("video");
    if (!file.Write(data, size))
        return 0;

    plat::VideoReaderBounds bounds;
    if (size % 2)
    {
        bounds.queueBytes = kSmallQueueBytes;
        bounds.pastEndBytes = kSmallQueueBytes / 4;
        bounds.callBytes = kSmallQueueBytes;
        bounds.blockBytes = kSmallQueueBytes / 4;
    }
    plat::SetVideoReaderBounds(bounds);

    plat::VideoStream stream;
    const plat::Result opened = stream.Open(file.path);
    if (plat::Failed(opened))
    {
        FuzzCheck(opened == plat::kVideoInvalidFile || opened == plat::kVideoUnsupportedStream);
        FuzzCheck(!stream.IsOpen());
        return 0;
    }
    FuzzCheck(stream.GetWidth() > 0 && stream.GetHeight() > 0);

    plat::VideoSoundTrack track;
    bool soundTried = stream.HasSoundTrack();
    bool withSound = plat::Succeeded(track.Open(stream));
    FuzzCheck(!withSound || track.GetFormat().blockAlign == 2 || track.GetFormat().blockAlign == 4);
    // Exactly the target's and the piece's bytes, so a write past either is caught by the
    // sanitizer.
    std::vector<uint8_t> bits(size_t{kEdge} * kEdge * 2);
    const plat::VideoFrameTarget target{bits.data(), kEdge * 2, kEdge, kEdge, plat::Format::R5G6B5};
    std::vector<uint8_t> piece(kTrackPiece);
    uint32_t total = 0;
    bool pictureDone = false;
    for (int step = 1; step <= kSteps && !pictureDone; ++step)
    {
        const plat::VideoAdvance advance = stream.Advance(step * 0.1);
        if (advance == plat::VideoAdvance::NewFrame)
            stream.WriteFrame(target);
        // A sound the file shows only mid-play is taken up as a player takes it up.
        if (!soundTried && stream.HasSoundTrack())
        {
            soundTried = true;
            withSound = plat::Succeeded(track.Open(stream));
            FuzzCheck(!withSound || track.GetFormat().blockAlign == 2 ||
                      track.GetFormat().blockAlign == 4);
        }
        if (withSound && total < kTrackBytes && !track.AtEnd())
            total += ReadPiece(track, piece);
        pictureDone = advance == plat::VideoAdvance::Ended;
    }
    while (withSound && total < kTrackBytes && !track.AtEnd())
    {
        const uint32_t read = ReadPiece(track, piece);
        // Once the picture is done, nothing holds the reader back but the track's end. A picture
        // still playing may hold it: the queues fill with its packets while it stands still.
        FuzzCheck(!pictureDone ||
                  read ==
                      kTrackPiece / track.GetFormat().blockAlign * track.GetFormat().blockAlign ||
                  track.AtEnd());
        if (read == 0)
            break;
        total += read;
    }
    return 0;
}
