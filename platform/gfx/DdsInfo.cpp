/*
 * Reads the header of a DDS file and checks that the file really holds the surfaces it announces,
 * without decoding any pixels. ReadDdsInfo takes the fields at their fixed offsets, has
 * FormatFromMasks choose the format, and adds up SurfaceBytes over the mip levels and cube faces
 * to compare with the file's size. Volume textures and cubes lacking a face are refused.
 */
#include "platform/gfx/ImageInfo.h"

#include "platform/gfx/ImageCodecs.h"

namespace plat
{

namespace
{

constexpr uint32_t kDdsMagic = 0x20534444; // "DDS "
constexpr size_t kDdsHeaderSize = 128;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
constexpr uint32_t kPixelAlphaOnly = 0x2;
constexpr uint32_t kCaps2Cube = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

struct PixelFormat
{
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t red, green, blue, alpha;
};

// Bytes per block for block-compressed formats, 0 otherwise.
uint32_t BlockBytes(Format format)
{
    switch (format)
    {
    case Format::Dxt1:
        return 8;
    case Format::Dxt2:
    case Format::Dxt3:
    case Format::Dxt4:
    case Format::Dxt5:
        return 16;
    default:
        return 0;
    }
}

// The order of the tests matters: a four-character code wins over channel masks, and those win
// over the luminance and alpha-only flags.
Format FormatFromMasks(const PixelFormat& pf)
{
    const bool hasAlpha = (pf.flags & kPixelAlpha) != 0 && pf.alpha != 0;
    if (pf.flags & kPixelFourCC)
    {
        switch (pf.fourCC)
        {
        case static_cast<uint32_t>(Format::Dxt1):
        case static_cast<uint32_t>(Format::Dxt2):
        case static_cast<uint32_t>(Format::Dxt3):
        case static_cast<uint32_t>(Format::Dxt4):
        case static_cast<uint32_t>(Format::Dxt5):
            return static_cast<Format>(pf.fourCC);
        default:
            return Format::Unknown;
        }
    }
    if (pf.flags & kPixelRgb)
    {
        if (pf.bitCount == 32)
            return hasAlpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
        if (pf.bitCount == 24)
            return Format::R8G8B8;
        // 16-bit layouts are told apart by one mask each: six bits of green mean 5-6-5, four high
        // bits of alpha mean 4-4-4-4, and what remains is taken as 5-5-5.
        if (pf.bitCount == 16 && pf.green == 0x07E0)
            return Format::R5G6B5;
        if (pf.bitCount == 16 && pf.alpha == 0xF000)
            return Format::A4R4G4B4;
        if (pf.bitCount == 16)
            return hasAlpha ? Format::A1R5G5B5 : Format::X1R5G5B5;
        return Format::Unknown;
    }
    if ((pf.flags & kPixelLuminance) && pf.bitCount == 8)
        return Format::L8;
    if ((pf.flags & kPixelAlphaOnly) && pf.bitCount == 8)
        return Format::A8;
    return Format::Unknown;
}

uint64_t SurfaceBytes(Format format, uint32_t bitCount, uint64_t width, uint64_t height)
{
    // Blocks cover 4 by 4 pixels and partial ones count whole: a 5 by 5 Dxt1 surface takes 2 * 2 *
    // 8 = 32 bytes, and a 1 by 1 level still takes 8.
    if (const uint32_t block = BlockBytes(format))
        return ((width + 3) / 4) * ((height + 3) / 4) * block;
    return width * height * (bitCount / 8);
}

// Halves the longer edge down to 1: 256 by 64 gives 9 levels.
uint32_t FullChain(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t edge = width > height ? width : height; edge > 1; edge /= 2)
        ++levels;
    return levels;
}

} // namespace

GfxResult ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo& info)
{
    if (size < kDdsHeaderSize || LoadU32(data) != kDdsMagic || LoadU32(data + 4) != 124)
        return kGfxInvalidData;
    const uint32_t flags = LoadU32(data + 8);
    const uint32_t height = LoadU32(data + 12);
    const uint32_t width = LoadU32(data + 16);
    const uint32_t fileMips = LoadU32(data + 28);
    const PixelFormat pf{LoadU32(data + 80), LoadU32(data + 84), LoadU32(data + 88),
                         LoadU32(data + 92), LoadU32(data + 96), LoadU32(data + 100),
                         LoadU32(data + 104)};
    const uint32_t caps2 = LoadU32(data + 112);

    if (width == 0 || height == 0 || width > kMaxImageEdge || height > kMaxImageEdge)
        return kGfxInvalidData;
    if (caps2 & kCaps2Volume)
        return kGfxInvalidData;
    const bool cube = (caps2 & kCaps2Cube) != 0;
    if (cube && ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height))
        return kGfxInvalidData;
    const Format format = FormatFromMasks(pf);
    if (format == Format::Unknown)
        return kGfxInvalidData;
    // A count without its flag, or a count of 0, means the top level alone. The limit below also
    // keeps the shifts by level under 32.
    uint32_t mips = (flags & kFlagMipCount) && fileMips > 0 ? fileMips : 1;
    if (mips > FullChain(width, height))
        return kGfxInvalidData;

    // An edge that shifts down to 0 counts as 1, so narrow textures keep their small levels. A 4
    // by 4 Dxt1 file with 3 levels needs 8 + 8 + 8 = 24 bytes, and 144 as a cube.
    uint64_t needed = 0;
    for (uint32_t level = 0; level < mips; ++level)
    {
        const uint32_t w = width >> level ? width >> level : 1;
        const uint32_t h = height >> level ? height >> level : 1;
        needed += SurfaceBytes(format, pf.bitCount, w, h);
    }
    if (cube)
        needed *= 6;
    // Extra bytes after the last surface are accepted; the header was counted out because size
    // includes it.
    if (needed > size - kDdsHeaderSize)
        return kGfxInvalidData;

    // info is written after the last check, so a refused file leaves it untouched.
    info.width = width;
    info.height = height;
    info.mipLevels = mips;
    info.format = format;
    info.isCube = cube;
    info.type = ImageFileType::Dds;
    return kOk;
}

} // namespace plat
