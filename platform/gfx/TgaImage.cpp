/*
 * Decodes colour-mapped, true-colour and grey TGA files, plain or run-length packed, to 32-bit
 * BGRA. ParseHeader checks the fields and locates the colour map and pixel data; ReadTgaInfo and
 * DecodeTga both go through it, so they accept the same headers. DecodeTga then walks the data
 * packet by packet, turns stored pixels into colours through PixelColour, and lets PictureOut
 * place them according to the file's row and column order.
 */
#include "platform/gfx/ImageCodecs.h"

namespace plat
{

namespace
{

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTopToBottom = 0x20;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kRunPacket = 0x80;

struct TgaHeader
{
    uint32_t kind = 0; // 1 colour-mapped, 2 true colour, 3 grey
    bool runLength = false;
    uint32_t mapFirst = 0;
    uint32_t mapLength = 0;
    uint32_t mapBytes = 0; // per entry
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelBytes = 0;
    uint32_t pixelBits = 0; // of a true-colour or map entry: 15, 16, 24 or 32
    uint8_t descriptor = 0;
    size_t mapOffset = 0;
    size_t dataOffset = 0;
};

bool ColourDepth(uint32_t bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool ParseHeader(const uint8_t* d, size_t size, TgaHeader& h)
{
    if (size < kHeaderSize)
        return false;
    const uint32_t type = d[2];
    h.kind = type & 7u;
    h.runLength = (type & 8u) != 0;
    // Rebuilding the type from its parts rejects stray bits: 10 is run-length true colour and
    // passes, while 17 has kind 1 but does not rebuild to 17.
    if (type != h.kind + (h.runLength ? 8u : 0u) || h.kind < 1 || h.kind > 3)
        return false;
    const uint32_t mapType = d[1];
    h.mapFirst = LoadU16(d + 3);
    h.mapLength = LoadU16(d + 5);
    const uint32_t mapBits = d[7];
    h.width = LoadU16(d + 12);
    h.height = LoadU16(d + 14);
    const uint32_t depth = d[16];
    h.descriptor = d[17];
    if (mapType > 1 || h.width == 0 || h.height == 0)
        return false;
    if (h.kind == 1)
    {
        if (mapType != 1 || h.mapLength == 0 || !ColourDepth(mapBits) || (depth != 8 && depth != 16))
            return false;
        // For mapped files the colour depth is that of the map entries; the stored pixels are only
        // indices of 8 or 16 bits.
        h.pixelBits = mapBits;
    }
    else if (h.kind == 2 ? !ColourDepth(depth) : depth != 8)
        return false;
    else
        h.pixelBits = depth;
    // Rounds up to whole bytes, so 15-bit pixels take 2.
    h.pixelBytes = (depth + 7u) / 8u;
    // A map present in a file that does not use it still takes up space and must be skipped to
    // reach the pixels.
    h.mapBytes = mapType == 1 ? (mapBits + 7u) / 8u : 0u;
    // The first header byte is the length of an identification field that sits between header and
    // map.
    h.mapOffset = kHeaderSize + d[0];
    h.dataOffset = h.mapOffset + size_t{h.mapLength} * h.mapBytes;
    // With no such field, 256 map entries of 3 bytes put the pixels at 18 + 768 = 786. This check
    // keeps map lookups in bounds and lets DecodeTga compute `size - at` without wrapping.
    return h.dataOffset <= size;
}

bool HasAlpha(const TgaHeader& h)
{
    // A 16-bit pixel's top bit counts as alpha only when the descriptor's low four bits declare
    // alpha bits.
    return h.kind != 3 && (h.pixelBits == 32 || (h.pixelBits == 16 && (h.descriptor & 0x0F) != 0));
}

// One colour of `bits` (8 grey, 15, 16, 24 or 32) to blue, green, red, alpha.
void ToBgra(const uint8_t* p, uint32_t bits, bool alpha, uint8_t* out)
{
    if (bits == 8)
    {
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
    }
    else if (bits <= 16)
    {
        const uint32_t v = LoadU16(p);
        // Repeats the top bits in the low ones so the full range is reached: 31 becomes 255 and 16
        // becomes 132, where a bare shift would stop at 248.
        const auto expand = [](uint32_t five) { return uint8_t(five << 3 | five >> 2); };
        out[0] = expand(v & 31u);
        out[1] = expand(v >> 5 & 31u);
        out[2] = expand(v >> 10 & 31u);
        out[3] = alpha && !(v & 0x8000u) ? 0 : 255;
    }
    else
    {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = bits == 32 && alpha ? p[3] : 255;
    }
}

// Turns one stored pixel into its colour: map entries are looked up, the rest converted.
bool PixelColour(const uint8_t* d, const TgaHeader& h, const uint8_t* pixel, uint8_t* out)
{
    const bool alpha = HasAlpha(h);
    if (h.kind != 1)
    {
        ToBgra(pixel, h.kind == 3 ? 8 : h.pixelBits, alpha, out);
        return true;
    }
    const uint32_t index = h.pixelBytes == 1 ? pixel[0] : LoadU16(pixel);
    // The lower bound comes first because the subtraction would wrap below it. A map starting at
    // 16 with 16 entries accepts indices 16 to 31.
    if (index < h.mapFirst || index - h.mapFirst >= h.mapLength)
        return false;
    ToBgra(d + h.mapOffset + size_t{index - h.mapFirst} * h.mapBytes, h.pixelBits, alpha, out);
    return true;
}

} // namespace

GfxResult ReadTgaInfo(const uint8_t* data, size_t size, ImageInfo& info)
{
    TgaHeader h;
    if (!ParseHeader(data, size, h))
        return kGfxInvalidData;
    info = PictureInfo(h.width, h.height, HasAlpha(h), ImageFileType::Tga);
    return kOk;
}

// A run packet holds one pixel repeated, a raw packet its pixels one by one; packets may
// cross rows. A file that ends before the last pixel is refused.
GfxResult DecodeTga(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out)
{
    TgaHeader h;
    // `out` was sized from `info`, so the header must still declare that size before anything is
    // written.
    if (!ParseHeader(data, size, h) || h.width != info.width || h.height != info.height)
        return kGfxInvalidData;
    const uint64_t pixels = uint64_t{h.width} * h.height;
    const PictureOut picture{out, h.width, h.height, (h.descriptor & kTopToBottom) != 0,
                             (h.descriptor & kRightToLeft) != 0};
    size_t at = h.dataOffset;
    uint64_t done = 0;
    while (done < pixels)
    {
        uint64_t count = 1;
        bool repeat = false;
        if (h.runLength)
        {
            if (at >= size)
                return kGfxInvalidData;
            repeat = (data[at] & kRunPacket) != 0;
            // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 is
            // followed by 4 separate pixels.
            count = (data[at] & 0x7Fu) + 1u;
            ++at;
        }
        // A last packet may claim more pixels than the picture has left; the excess is dropped so
        // that Put stays inside the buffer.
        if (count > pixels - done)
            count = pixels - done;
        uint8_t colour[4];
        for (uint64_t i = 0; i < count; ++i, ++done)
        {
            // A run reads its pixel once and keeps `colour` for the rest; a raw packet, or a file
            // without packets, reads one each time.
            if (i == 0 || !repeat)
            {
                if (size - at < h.pixelBytes || !PixelColour(data, h, data + at, colour))
                    return kGfxInvalidData;
                at += h.pixelBytes;
            }
            // Position comes from the running total, which lets packets cross rows: at width 4,
            // pixel 6 is column 2 of stored row 1.
            picture.Put(static_cast<uint32_t>(done % h.width), static_cast<uint32_t>(done / h.width),
                        colour);
        }
    }
    return kOk;
}

} // namespace plat
