/*
 * Identifies an in-memory picture by its first bytes, passes it to the matching format reader and
 * refuses declared sizes beyond the limits. DecodeImage runs the same header check first, so the
 * pixel buffer is allocated and a decoder called only for an accepted size. Decoding writes to a
 * local buffer, and the caller receives it only once the whole picture has succeeded.
 */
#include "platform/gfx/ImageInfo.h"

#include "platform/gfx/ImageCodecs.h"

namespace plat
{

namespace
{

bool HasPrefix(const uint8_t* d, size_t size, const char* prefix, size_t length)
{
    if (size < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (d[i] != static_cast<uint8_t>(prefix[i]))
            return false;
    return true;
}

// A file without any other signature is read as a TGA, which has none.
ImageFileType KindOf(const uint8_t* d, size_t size)
{
    if (HasPrefix(d, size, "DDS ", 4))
        return ImageFileType::Dds;
    if (HasPrefix(d, size, "\x89PNG", 4))
        return ImageFileType::Png;
    if (HasPrefix(d, size, "\xFF\xD8", 2))
        return ImageFileType::Jpg;
    if (HasPrefix(d, size, "BM", 2))
        return ImageFileType::Bmp;
    return ImageFileType::Tga;
}

bool WithinLimits(const ImageInfo& info)
{
    // The edges are tested before the area: 8192 x 1024 x 4 is exactly 32 MiB and passes, one more
    // row fails.
    return info.width > 0 && info.height > 0 && info.width <= kMaxImageEdge &&
           info.height <= kMaxImageEdge && uint64_t{info.width} * info.height * 4 <= kMaxImageBytes;
}

} // namespace

GfxResult ReadImageInfo(const void* data, size_t size, ImageInfo& info)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size == 0)
        return kGfxInvalidData;
    ImageInfo read;
    GfxResult result = kGfxInvalidData;
    switch (KindOf(bytes, size))
    {
    case ImageFileType::Dds:
        // Writes straight into the caller's `info` and skips the WithinLimits test below.
        return ReadDdsInfo(bytes, size, info);
    case ImageFileType::Png:
        result = ReadPngInfo(bytes, size, read);
        break;
    case ImageFileType::Jpg:
        result = ReadJpegInfo(bytes, size, read);
        break;
    case ImageFileType::Bmp:
        result = ReadBmpInfo(bytes, size, read);
        break;
    case ImageFileType::Tga:
        result = ReadTgaInfo(bytes, size, read);
        break;
    }
    if (result != kOk || !WithinLimits(read))
        return kGfxInvalidData;
    // Until this point the caller's `info` is untouched, so a refused plain picture leaves it as
    // it was.
    info = read;
    return kOk;
}

PixelBytes ZeroedPixels(size_t size)
{
    return PixelBytes(static_cast<uint8_t*>(std::calloc(size, 1)));
}

GfxResult DecodeImage(const void* data, size_t size, ImageInfo& info, PixelBytes& pixels)
{
    // Drops any earlier picture, so a failure cannot leave old pixels beside new information.
    pixels.reset();
    const GfxResult read = ReadImageInfo(data, size, info);
    // DDS returns success here with null pixels, so callers must test the pointer as well as the
    // result.
    if (read != kOk || info.type == ImageFileType::Dds)
        return read;
    const auto* bytes = static_cast<const uint8_t*>(data);
    PixelBytes decoded = ZeroedPixels(size_t{info.width} * info.height * 4);
    if (!decoded)
        return kOutOfMemory;
    GfxResult result = kGfxInvalidData;
    switch (info.type)
    {
    case ImageFileType::Png:
        result = DecodePng(bytes, size, info, decoded.get());
        break;
    case ImageFileType::Jpg:
        result = DecodeJpeg(bytes, size, info, decoded.get());
        break;
    case ImageFileType::Bmp:
        result = DecodeBmp(bytes, size, info, decoded.get());
        break;
    case ImageFileType::Tga:
        result = DecodeTga(bytes, size, info, decoded.get());
        break;
    case ImageFileType::Dds:
        break;
    }
    if (result != kOk)
        return kGfxInvalidData;
    pixels = std::move(decoded);
    return kOk;
}

} // namespace plat
