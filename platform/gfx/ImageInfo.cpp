#include "platform/gfx/ImageInfo.h"

#include <climits>
#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
// Private copy of the decoder: static functions, so no other module's copy can clash.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace plat
{

namespace
{

uint32_t U16(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

uint32_t U32(const uint8_t* p)
{
    return U16(p) | U16(p + 2) << 16;
}

// The decoder pads a short read with zeros instead of failing, so the sizes that an
// uncompressed file declares are checked against what it holds.
bool TgaComplete(const uint8_t* d, size_t size)
{
    if (size < 18)
        return false;
    const uint32_t type = d[2];
    if (type != 1 && type != 2 && type != 3)
        return true; // run-length data: the decoder checks it as it goes
    const uint64_t mapBytes = uint64_t{U16(d + 5)} * ((d[7] + 7u) / 8u);
    const uint64_t pixels = uint64_t{U16(d + 12)} * U16(d + 14);
    const uint64_t needed = 18u + d[0] + mapBytes + pixels * ((d[16] + 7u) / 8u);
    return needed <= size;
}

bool BmpComplete(const uint8_t* d, size_t size)
{
    if (size < 34 || U32(d + 14) < 40)
        return size >= 26;
    const uint32_t compression = U32(d + 30);
    if (compression != 0 && compression != 3)
        return true;
    const int64_t width = static_cast<int32_t>(U32(d + 18));
    const int64_t height = static_cast<int32_t>(U32(d + 22));
    const uint64_t bits = U16(d + 28);
    const uint64_t stride =
        ((static_cast<uint64_t>(width < 0 ? -width : width) * bits + 31) / 32) * 4;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    return uint64_t{U32(d + 10)} + stride * rows <= size;
}

// A JPEG ends with its end-of-image marker; a cut file has lost it.
bool JpegComplete(const uint8_t* d, size_t size)
{
    size_t end = size;
    while (end > 2 && d[end - 1] == 0)
        --end;
    return end >= 4 && d[end - 2] == 0xFF && d[end - 1] == 0xD9;
}

bool HasPrefix(const uint8_t* d, size_t size, const char* prefix, size_t length)
{
    if (size < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (d[i] != static_cast<uint8_t>(prefix[i]))
            return false;
    return true;
}

} // namespace

GfxResult ReadImageInfo(const void* data, size_t size, ImageInfo& info)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size == 0)
        return kGfxInvalidData;
    if (HasPrefix(bytes, size, "DDS ", 4))
        return ReadDdsInfo(bytes, size, info);
    if (size > INT_MAX)
        return kGfxInvalidData;

    ImageFileType type = ImageFileType::Tga;
    bool complete = true;
    if (HasPrefix(bytes, size, "\x89PNG", 4))
        type = ImageFileType::Png;
    else if (HasPrefix(bytes, size, "\xFF\xD8\xFF", 3))
    {
        type = ImageFileType::Jpg;
        complete = JpegComplete(bytes, size);
    }
    else if (HasPrefix(bytes, size, "BM", 2))
    {
        type = ImageFileType::Bmp;
        complete = BmpComplete(bytes, size);
    }
    else
        complete = TgaComplete(bytes, size);
    if (!complete)
        return kGfxInvalidData;

    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels))
        return kGfxInvalidData;
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxImageEdge ||
        static_cast<uint32_t>(height) > kMaxImageEdge)
        return kGfxInvalidData;
    // Decode the whole picture once: only a full decode finds corrupt data.
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 0);
    if (!pixels)
        return kGfxInvalidData;
    stbi_image_free(pixels);

    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.mipLevels = 1;
    info.format = channels == 2 || channels == 4 ? Format::A8R8G8B8 : Format::X8R8G8B8;
    info.isCube = false;
    info.type = type;
    return kGfxOk;
}

} // namespace plat
