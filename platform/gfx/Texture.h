#pragma once

#include "platform/gfx/ImageInfo.h"
#include "platform/gfx/Resource.h"

#include <cstdint>
#include <vector>

namespace plat
{

struct LockedRect
{
    uint32_t pitch = 0;
    void* bits = nullptr;
};

// A 2D or cube texture: its size, mip levels, format and level of detail. Mip levels that
// are locked or filled from a file get real memory; nothing else holds pixels.
class Texture : public GfxResource
{
  public:
    Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
            Format format, Pool pool, bool cube);

    bool IsCube() const { return cube; }
    uint32_t GetLevelCount() const { return levels; }
    // Size of a mip level; kGfxInvalidCall for a level the texture lacks.
    GfxResult GetLevelSize(uint32_t level, uint32_t& width, uint32_t& height) const;
    Format GetFormat() const { return format; }
    uint32_t GetUsage() const { return usage; }

    // Managed textures only: the most detailed level used, clamped to the last level.
    // Answers the previous value; other pools answer 0 and change nothing.
    uint32_t SetLOD(uint32_t lod);
    uint32_t GetLOD() const { return lod; }

    // Uncompressed formats only (face 0 of a cube).
    GfxResult LockRect(uint32_t level, LockedRect& rect, uint32_t flags);
    GfxResult UnlockRect(uint32_t level);

    // Fills a level of a 32-bit texture from a decoded picture (rows of blue, green, red,
    // alpha), each texel taking the picture's pixel under its centre. Other formats, and
    // levels the texture lacks, are left as they are.
    // A picture of the level's own size becomes its memory as it is.
    void FillLevel(uint32_t level, PixelBytes picture, uint32_t pictureWidth,
                   uint32_t pictureHeight);

    // What the file that filled the texture declared (left empty for created textures).
    const ImageInfo& GetSourceInfo() const { return source; }
    void SetSourceInfo(const ImageInfo& info) { source = info; }

  private:
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    uint32_t usage;
    Format format;
    bool cube;
    uint32_t lod = 0;
    ImageInfo source;
    std::vector<PixelBytes> levelBytes;
    std::vector<bool> levelLocked;
};

uint32_t BytesPerPixel(Format format);
uint32_t FullMipChain(uint32_t width, uint32_t height);
uint32_t RoundUpPow2(uint32_t value);

// How a texture is made from a file in memory. kDefault sizes round the image's size up to
// powers of two; kDefaultNonPow2 keeps it. Mip levels kDefault or 0 build the full chain,
// kFromFile takes the file's count. Format Unknown takes the file's format.
struct TextureLoadDesc
{
    uint32_t width = kDefault;
    uint32_t height = kDefault;
    uint32_t mipLevels = kDefault;
    uint32_t usage = 0;
    Format format = Format::Unknown;
    Pool pool = Pool::Managed;
    uint32_t filter = kDefault;
    uint32_t mipFilter = kDefault;
    uint32_t colorKey = 0;
};

GfxResult CreateTextureFromFileInMemory(Device& device, const void* data, size_t size,
                                        const TextureLoadDesc& desc, Texture** texture);
// The cube's edge comes from desc.width. A plain image fills all six faces.
GfxResult CreateCubeTextureFromFileInMemory(Device& device, const void* data, size_t size,
                                            const TextureLoadDesc& desc, Texture** texture);

} // namespace plat
