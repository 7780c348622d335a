#pragma once

#include "platform/gfx/GfxTypes.h"

#include <cstddef>
#include <cstdint>

namespace plat
{

enum class ImageFileType
{
    Bmp,
    Jpg,
    Tga,
    Png,
    Dds,
};

// What a texture file declares: its size, mip levels (1 for plain images) and format.
struct ImageInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;
    Format format = Format::Unknown;
    bool isCube = false;
    ImageFileType type = ImageFileType::Bmp;
};

// Largest edge accepted from a file; larger declared sizes are treated as corrupt.
constexpr uint32_t kMaxImageEdge = 8192;

// Recognises and checks a TGA, JPEG, PNG, BMP or DDS file held in memory. Unknown,
// truncated or corrupt data answers kGfxInvalidData.
GfxResult ReadImageInfo(const void* data, size_t size, ImageInfo& info);

// DDS files: 2D and full cube maps with their mip chains; the data must hold every surface.
GfxResult ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo& info);

} // namespace plat
