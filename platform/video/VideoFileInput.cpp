#include "platform/video/VideoFileInput.h"

#include "platform/video/VideoDecoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace video_detail
{
namespace
{

// How far past its buffer FFmpeg skips forward by reading on rather than seeking.
constexpr size_t kReadOnBytes = size_t{32} << 10;

// The file's first bytes kept as they are first read: FFmpeg's MPEG-TS header scans up to a few
// hundred kilobytes for the streams' tables and seeks back to the start, and its probe reads them
// again.
constexpr size_t kOpeningBytes = size_t{1} << 20;

// The bytes read last, up to a bound. Demuxers skip so to an index and seek straight back: an
// AVI's or an MP4's index past a short run of packets, which were read once already.
class RecentBytes
{
  public:
    explicit RecentBytes(size_t capacity) : capacity(capacity) {}

    // Where the bytes held end.
    int64_t End() const { return start + static_cast<int64_t>(bytes.size() - head); }

    // Copies what it holds from `at` on, up to `size` bytes; answers how many.
    size_t Serve(int64_t at, uint8_t* into, size_t size) const
    {
        const size_t held = bytes.size() - head;
        if (at < start || at >= start + static_cast<int64_t>(held))
            return 0;
        const size_t from = head + static_cast<size_t>(at - start);
        const size_t served = std::min(size, bytes.size() - from);
        std::copy_n(bytes.data() + from, served, into);
        return served;
    }

    void Keep(int64_t at, const uint8_t* data, size_t size)
    {
        if (at != start + static_cast<int64_t>(bytes.size() - head))
        {
            bytes.clear();
            head = 0;
            start = at;
        }
        bytes.insert(bytes.end(), data, data + size);
        const size_t held = bytes.size() - head;
        if (held > capacity)
        {
            head += held - capacity;
            start += static_cast<int64_t>(held - capacity);
        }
        // The bytes dropped are let go once they are as many as those held.
        if (head > capacity)
        {
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
    }

  private:
    size_t capacity;
    std::vector<uint8_t> bytes;
    size_t head = 0;
    int64_t start = 0;
};

struct OpenFile
{
    int descriptor = -1;
    int64_t at = 0;
    BlockSeen seen;
    RecentBytes recent;
    RecentBytes opening{kOpeningBytes};
    ReadAhead ahead{};
    uint64_t fromFile = 0;
};

int ReadBlock(void* opaque, uint8_t* into, int bytes)
{
    OpenFile& file = *static_cast<OpenFile*>(opaque);
    const size_t wanted = static_cast<size_t>(bytes);
    auto read = static_cast<ssize_t>(file.recent.Serve(file.at, into, wanted));
    if (read == 0)
        read = static_cast<ssize_t>(file.opening.Serve(file.at, into, wanted));
    if (read == 0 && (read = static_cast<ssize_t>(file.ahead.Serve(file.at, into, wanted))) > 0)
        file.recent.Keep(file.at, into, static_cast<size_t>(read));
    if (read == 0)
    {
        // Up to the bytes read ahead, then from them.
        const size_t toAhead = file.ahead.Held() > 0 && file.at < file.ahead.From()
                                   ? static_cast<size_t>(file.ahead.From() - file.at)
                                   : wanted;
        do
            read = pread(file.descriptor, into, std::min(wanted, toAhead), file.at);
        while (read < 0 && errno == EINTR);
        if (read < 0)
            return AVERROR(EIO);
        if (read == 0)
            return AVERROR_EOF;
        file.fromFile += static_cast<uint64_t>(read);
        file.recent.Keep(file.at, into, static_cast<size_t>(read));
        if (file.at == file.opening.End() &&
            file.at + read <= static_cast<int64_t>(kOpeningBytes))
            file.opening.Keep(file.at, into, static_cast<size_t>(read));
    }
    if (file.seen)
        file.seen(file.at, into, static_cast<size_t>(read));
    file.at += read;
    return static_cast<int>(read);
}

int64_t SeekTo(void* opaque, int64_t offset, int whence)
{
    OpenFile& file = *static_cast<OpenFile*>(opaque);
    struct stat status{};
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE)
        return fstat(file.descriptor, &status) == 0 ? status.st_size : AVERROR(EIO);
    switch (whence & ~AVSEEK_FORCE)
    {
    case SEEK_SET:
        file.at = offset;
        break;
    case SEEK_CUR:
        file.at += offset;
        break;
    case SEEK_END:
        if (fstat(file.descriptor, &status) != 0)
            return AVERROR(EIO);
        file.at = status.st_size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    return file.at < 0 ? AVERROR(EINVAL) : file.at;
}

} // namespace

AVIOContext* OpenFileInput(const std::string& realPath, size_t blockBytes, BlockSeen seen)
{
    const int descriptor = open(realPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    const int block =
        static_cast<int>(std::clamp<size_t>(blockBytes, 512, std::numeric_limits<int>::max() / 2));
    auto* buffer = static_cast<unsigned char*>(Av().av_malloc(static_cast<size_t>(block)));
    // Twice what FFmpeg reads on through: its buffer and kReadOnBytes past it.
    const size_t recentBytes = 2 * (static_cast<size_t>(block) + kReadOnBytes);
    auto* file = new OpenFile{descriptor, 0, std::move(seen), RecentBytes(recentBytes)};
    AVIOContext* input =
        buffer ? Av().avio_alloc_context(buffer, block, 0, file, ReadBlock, nullptr, SeekTo)
               : nullptr;
    if (!input)
    {
        Av().av_free(buffer);
        close(descriptor);
        delete file;
    }
    return input;
}

void KeepAhead(AVIOContext* input, ReadAhead ahead)
{
    if (input)
        static_cast<OpenFile*>(input->opaque)->ahead = std::move(ahead);
}

size_t AheadBytes(const AVIOContext* input)
{
    return input ? static_cast<const OpenFile*>(input->opaque)->ahead.Held() : 0;
}

void KeepAheadAtMost(AVIOContext* input, size_t most)
{
    if (input)
        static_cast<OpenFile*>(input->opaque)->ahead.Keep(most);
}

uint64_t FileBytesRead(const AVIOContext* input)
{
    return input ? static_cast<const OpenFile*>(input->opaque)->fromFile : 0;
}

void CloseFileInput(AVIOContext*& input)
{
    if (!input)
        return;
    auto* file = static_cast<OpenFile*>(input->opaque);
    Av().av_freep(&input->buffer);
    Av().avio_context_free(&input);
    close(file->descriptor);
    delete file;
}

} // namespace video_detail
} // namespace plat
