#pragma once

#include "platform/gfx/GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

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

// Largest edge accepted from a file, the device's limit; larger declared sizes are refused.
constexpr uint32_t kMaxImageEdge = 8192;
// Largest decoded picture (4 bytes a pixel) a TGA, JPEG, PNG or BMP file may declare, so that
// a small file cannot cost seconds or hundreds of megabytes: 4096 x 2048 or 2896 x 2896.
constexpr uint64_t kMaxImageBytes = uint64_t{32} << 20;

// Pixel memory from calloc: large blocks come zeroed from the system and are touched only
// where written, so a file refused early costs little of the size it declared.
struct FreeDeleter
{
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using PixelBytes = std::unique_ptr<uint8_t[], FreeDeleter>;
// Null when the memory cannot be had.
PixelBytes ZeroedPixels(size_t size);

// Recognises a TGA, JPEG, PNG, BMP or DDS file held in memory from its header alone and
// checks the declared size against the limits. Unknown, cut or refused headers answer
// kGfxInvalidData; corrupt picture data is found only by DecodeImage.
GfxResult ReadImageInfo(const void* data, size_t size, ImageInfo& info);

// Reads the header as ReadImageInfo does, then decodes the picture into `pixels`: width x
// height x 4 bytes, rows top to bottom, in the order blue, green, red, alpha (A8R8G8B8 in
// memory), alpha 255 where the file has none. DDS surfaces are not decoded: `pixels` is left
// null. Corrupt or cut picture data answers kGfxInvalidData.
GfxResult DecodeImage(const void* data, size_t size, ImageInfo& info, PixelBytes& pixels);

// DDS files: 2D and full cube maps with their mip chains; the data must hold every surface.
GfxResult ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo& info);

} // namespace plat
