#include "platform/gfx/ImageCodecs.h"

#include <turbojpeg.h>

#include <memory>

namespace plat
{

namespace
{

struct HandleCloser
{
    void operator()(void* handle) const { tjDestroy(handle); }
};
using DecompressHandle = std::unique_ptr<void, HandleCloser>;

// Warnings (a cut file, corrupt entropy data, an impossible progression of scans) stop the
// decode: a picture made of what the decoder guessed is not taken. Progressive files are
// held to a sane number of scans.
constexpr int kDecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

} // namespace

// The library keeps its error jumps inside itself and answers -1.
GfxResult ReadJpegInfo(const uint8_t* data, size_t size, ImageInfo& info)
{
    const DecompressHandle handle(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling,
                                       &colorspace) != 0)
        return kGfxInvalidData;
    // Four-channel files do not convert to colour.
    if (width <= 0 || height <= 0 || colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return kGfxInvalidData;
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.format = Format::X8R8G8B8;
    info.type = ImageFileType::Jpg;
    return kOk;
}

GfxResult DecodeJpeg(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out)
{
    const DecompressHandle handle(tjInitDecompress());
    if (!handle)
        return kGfxInvalidData;
    const int width = static_cast<int>(info.width);
    const int height = static_cast<int>(info.height);
    const int failed = tjDecompress2(handle.get(), data, size, out, width, width * 4, height,
                                     TJPF_BGRA, kDecodeFlags);
    return failed ? kGfxInvalidData : kOk;
}

} // namespace plat
