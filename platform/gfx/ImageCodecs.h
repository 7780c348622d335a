#pragma once

#include "platform/gfx/ImageInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// One reader per picture format. Each Read*Info reads the header only and fills width,
// height, format and type; each Decode* fills `out` (width x height x 4 bytes, rows top to
// bottom, blue green red alpha) from a file its Read*Info accepted, or fails on corrupt or
// cut data. Neither lets a decoder's error escape as anything but kGfxInvalidData.
namespace plat
{

// Little-endian fields of the binary headers.
inline uint32_t LoadU16(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

inline uint32_t LoadU32(const uint8_t* p)
{
    return LoadU16(p) | LoadU16(p + 2) << 16;
}

// What a header reader answers for a picture decoded to 32 bits.
inline ImageInfo PictureInfo(uint32_t width, uint32_t height, bool alpha, ImageFileType type)
{
    ImageInfo info;
    info.width = width;
    info.height = height;
    info.format = alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
    info.type = type;
    return info;
}

// The decoded picture as the run-length and row readers fill it: they address pixels in the
// file's own order (rows bottom to top unless `topDown`, columns right to left when
// `rightToLeft`) and this maps them to the picture's top-to-bottom, left-to-right order.
struct PictureOut
{
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    bool rightToLeft = false;

    uint8_t* At(uint32_t storedColumn, uint32_t storedRow) const
    {
        const uint32_t row = topDown ? storedRow : height - 1 - storedRow;
        const uint32_t column = rightToLeft ? width - 1 - storedColumn : storedColumn;
        return pixels + (size_t{row} * width + column) * 4;
    }

    void Put(uint32_t storedColumn, uint32_t storedRow, const uint8_t* bgra) const
    {
        std::memcpy(At(storedColumn, storedRow), bgra, 4);
    }
};

GfxResult ReadPngInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodePng(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

GfxResult ReadJpegInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodeJpeg(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

GfxResult ReadTgaInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodeTga(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

GfxResult ReadBmpInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodeBmp(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

} // namespace plat
