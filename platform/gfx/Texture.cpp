/*
 * Creates textures from files in memory and manages the pixel memory of their mip levels. Loading
 * decodes the picture, settles size, level count and format from the request and the file, then
 * fills level 0 alone. Other levels have no memory until LockRect first asks for it. A level's
 * lock flag pairs LockRect with UnlockRect, and the memory stays after unlocking, so a later lock
 * sees what was written.
 */
#include "platform/gfx/Texture.h"

#include "platform/gfx/Device.h"

#include <cstring>
#include <vector>

namespace plat
{

Texture::Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                 Format format, Pool pool, bool cube)
    : GfxResource(device, Kind::Texture, pool), width(width), height(height), levels(levels),
      usage(usage), format(format), cube(cube), levelBytes(levels), levelLocked(levels, false)
{
}

GfxResult Texture::GetLevelSize(uint32_t level, uint32_t& w, uint32_t& h) const
{
    if (level >= levels)
        return kGfxInvalidCall;
    // A narrow side stops at 1 while the other keeps halving: level 5 of a 256 x 16 texture is 8 x
    // 1.
    w = width >> level ? width >> level : 1;
    h = height >> level ? height >> level : 1;
    return kOk;
}

uint32_t Texture::SetLOD(uint32_t newLod)
{
    if (GetPool() != Pool::Managed)
        return 0;
    const uint32_t previous = lod;
    // Clamped so that `lod` names an existing level: with 4 levels, a request for 9 becomes 3.
    lod = newLod < levels ? newLod : levels - 1;
    return previous;
}

GfxResult Texture::LockRect(uint32_t level, LockedRect& rect, uint32_t flags)
{
    rect = {};
    const uint32_t bytesPerPixel = BytesPerPixel(format);
    // Compressed formats report 0 bytes per pixel and are refused here, as are a second lock of
    // the same level and a texture whose device is gone.
    if (level >= levels || levelLocked[level] || bytesPerPixel == 0 || !GetDevice())
        return kGfxInvalidCall;
    if (GetDevice()->ConsumeFailure(GfxOp::LockTexture))
        return kGfxInvalidCall;
    uint32_t w = 0, h = 0;
    GetLevelSize(level, w, h);
    auto& bytes = levelBytes[level];
    // Zeroed memory is made on the first lock only; allocating again would lose the level's
    // contents.
    if (!bytes)
        bytes = ZeroedPixels(size_t{w} * h * bytesPerPixel);
    if (!bytes)
        return kOutOfMemory;
    levelLocked[level] = true;
    rect.pitch = w * bytesPerPixel;
    rect.bits = bytes.get();
    return kOk;
}

GfxResult Texture::UnlockRect(uint32_t level)
{
    if (level >= levels || !levelLocked[level])
        return kGfxInvalidCall;
    levelLocked[level] = false;
    return kOk;
}

void Texture::FillLevel(uint32_t level, PixelBytes picture, uint32_t pictureWidth,
                        uint32_t pictureHeight)
{
    const bool wide = format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
    if (!wide || level >= levels || !picture)
        return;
    uint32_t w = 0, h = 0;
    GetLevelSize(level, w, h);
    auto& bytes = levelBytes[level];
    // Same size: the buffer changes owner without a copy, which works because its rows are already
    // packed at 4 bytes a pixel.
    if (w == pictureWidth && h == pictureHeight)
    {
        bytes = std::move(picture);
        return;
    }
    bytes = ZeroedPixels(size_t{w} * h * 4);
    if (!bytes)
        return;
    // Source byte offsets are the same for each row, so they are worked out once. The doubled
    // terms put the sample at the texel's centre: a 3-pixel row stretched to 4 texels takes pixels
    // 0, 1, 1, 2. As 2x + 1 is below 2w, the index stays inside the picture.
    std::vector<size_t> columns(w);
    for (uint32_t x = 0; x < w; ++x)
        columns[x] = (uint64_t{2} * x + 1) * pictureWidth / (uint64_t{2} * w) * 4;
    uint8_t* to = bytes.get();
    for (uint32_t y = 0; y < h; ++y)
    {
        const size_t sourceRow = (uint64_t{2} * y + 1) * pictureHeight / (uint64_t{2} * h);
        const uint8_t* row = picture.get() + sourceRow * pictureWidth * 4;
        for (uint32_t x = 0; x < w; ++x, to += 4)
            std::memcpy(to, row + columns[x], 4);
    }
}

// Answers 0 for block-compressed, index and unknown formats, which LockRect relies on to refuse
// them.
uint32_t BytesPerPixel(Format format)
{
    switch (format)
    {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        return 4;
    case Format::R8G8B8:
        return 3;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
        return 2;
    case Format::A8:
    case Format::L8:
        return 1;
    default:
        return 0;
    }
}

// Counts halvings of the longer edge down to 1, plus the top level: 256 x 64 gives 9.
uint32_t FullMipChain(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t edge = width > height ? width : height; edge > 1; edge /= 2)
        ++levels;
    return levels;
}

uint32_t RoundUpPow2(uint32_t value)
{
    uint32_t result = 1;
    // 300 becomes 512, and 0 becomes 1. The upper bound stops the doubling at the top bit; past it
    // `result` would wrap to 0 and the loop would never end.
    while (result < value && result < 0x80000000u)
        result *= 2;
    return result;
}

namespace
{

uint32_t ChooseEdge(uint32_t requested, uint32_t fromFile)
{
    if (requested == kDefault || requested == 0)
        return RoundUpPow2(fromFile);
    if (requested == kDefaultNonPow2)
        return fromFile;
    return requested;
}

uint32_t ChooseLevels(uint32_t requested, uint32_t fromFile, uint32_t width, uint32_t height)
{
    const uint32_t full = FullMipChain(width, height);
    if (requested == kDefault || requested == 0)
        return full;
    // Tested before the clamp, since kFromFile is itself a huge number and would otherwise select
    // the full chain.
    if (requested == kFromFile)
        return fromFile < full ? fromFile : full;
    return requested < full ? requested : full;
}

GfxResult CreateFromFile(Device& device, const void* data, size_t size, const TextureLoadDesc& desc,
                         bool cube, Texture** texture)
{
    if (!texture)
        return kGfxInvalidCall;
    *texture = nullptr;
    // The header is checked against the limits before the picture is decoded, once.
    ImageInfo info;
    PixelBytes picture;
    const GfxResult read = DecodeImage(data, size, info, picture);
    if (read < 0)
        return read;
    if (device.ConsumeFailure(cube ? GfxOp::CreateCubeTexture : GfxOp::CreateTexture))
        return kOutOfMemory;
    uint32_t width = ChooseEdge(desc.width, info.width);
    // A cube's faces are square, so the requested and file heights are ignored.
    uint32_t height = cube ? width : ChooseEdge(desc.height, info.height);
    // Checked after rounding: a 5000-pixel edge becomes 8192 and still passes, while an explicit
    // request for 9000 is refused.
    if (width > kMaxImageEdge || height > kMaxImageEdge)
        return kGfxInvalidCall;
    const uint32_t levels = ChooseLevels(desc.mipLevels, info.mipLevels, width, height);
    const Format format = desc.format == Format::Unknown ? info.format : desc.format;
    // Starts with a reference count of 1, which passes to the caller through `texture`.
    auto* made = new Texture(&device, width, height, levels, desc.usage, format, desc.pool, cube);
    made->SetSourceInfo(info);
    // Does nothing for a DDS file, whose picture is null, or for a format that is not 32-bit;
    // level 0 then has no memory until it is locked.
    made->FillLevel(0, std::move(picture), info.width, info.height);
    *texture = made;
    return kOk;
}

} // namespace

GfxResult CreateTextureFromFileInMemory(Device& device, const void* data, size_t size,
                                        const TextureLoadDesc& desc, Texture** texture)
{
    return CreateFromFile(device, data, size, desc, false, texture);
}

GfxResult CreateCubeTextureFromFileInMemory(Device& device, const void* data, size_t size,
                                            const TextureLoadDesc& desc, Texture** texture)
{
    return CreateFromFile(device, data, size, desc, true, texture);
}

} // namespace plat
