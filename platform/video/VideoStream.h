#pragma once

#include "platform/Result.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plat
{
namespace video_detail
{
class VideoDemuxer;
}

// What Advance found at the asked time.
enum class VideoAdvance
{
    SameFrame, // the frame already taken is still the one due
    NewFrame,  // a later frame is due and is now the current frame
    Ended,     // the stream holds no further frame and the last one has run its time
};

// Memory that receives a frame: rows of `pitch` bytes, `width` x `height` pixels of
// X8R8G8B8 or R5G6B5.
struct VideoFrameTarget
{
    uint8_t* bits = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::Unknown;
};

// The picture of one video file, decoded in order on the calling thread. A broken packet is
// skipped, and a file that ends early simply ends the stream: nothing in a file makes it crash
// or loop. Its times are on the video's one time line (see VideoDemuxer), which the sound
// track shares.
class VideoStream
{
  public:
    VideoStream();
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // kOk, kVideoFileNotFound, kVideoInvalidFile (not a container we read) or
    // kVideoUnsupportedStream (no video stream we can decode). A failed open leaves the
    // stream closed.
    Result Open(const std::string& realPath);
    void Close();
    bool IsOpen() const;

    // The file's one reader, which the sound track played beside the picture shares.
    std::shared_ptr<video_detail::VideoDemuxer> Reader() const;

    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    // Whether the file has sound. A file can tell only mid-play (MPEG-TS, whose sound begins
    // with a later recording): a player takes the track up right after the Advance that found it.
    bool HasSoundTrack() const;

    // Takes the last frame whose time (seconds from the start) is at most `seconds`. Frames
    // whose time has passed unseen are decoded but never converted.
    VideoAdvance Advance(double seconds);
    // Frames taken since the stream was opened.
    uint32_t GetFramesTaken() const;
    // The bytes read from the file so far, by every reader of it.
    uint64_t GetBytesRead() const;

    // Converts the current frame into the top left of the target, cut to the target's size.
    Result WriteFrame(const VideoFrameTarget& target);

  private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;
};

} // namespace plat
