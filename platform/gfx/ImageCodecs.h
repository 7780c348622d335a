#pragma once

#include "platform/gfx/ImageInfo.h"

#include <cstddef>
#include <cstdint>

// One reader per picture format. Each Read*Info reads the header only and fills width,
// height, format and type; each Decode* fills `out` (width x height x 4 bytes, rows top to
// bottom, blue green red alpha) from a file its Read*Info accepted, or fails on corrupt or
// cut data. Neither lets a decoder's error escape as anything but kGfxInvalidData.
namespace plat
{

GfxResult ReadPngInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodePng(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

GfxResult ReadJpegInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodeJpeg(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

GfxResult ReadTgaInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodeTga(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

GfxResult ReadBmpInfo(const uint8_t* data, size_t size, ImageInfo& info);
GfxResult DecodeBmp(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out);

} // namespace plat
