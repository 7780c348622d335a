#include "platform/video/VideoFileInput.h"

#include "platform/video/VideoDecoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace video_detail
{
namespace
{

struct OpenFile
{
    int descriptor = -1;
    int64_t at = 0;
    BlockSeen seen;
};

int ReadBlock(void* opaque, uint8_t* into, int bytes)
{
    OpenFile& file = *static_cast<OpenFile*>(opaque);
    ssize_t read;
    do
        read = pread(file.descriptor, into, static_cast<size_t>(bytes), file.at);
    while (read < 0 && errno == EINTR);
    if (read < 0)
        return AVERROR(EIO);
    if (read == 0)
        return AVERROR_EOF;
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
    auto* file = new OpenFile{descriptor, 0, std::move(seen)};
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
