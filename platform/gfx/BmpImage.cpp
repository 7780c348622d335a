/*
 * Turns BMP files into pixels of four bytes: blue, green, red, alpha. ParseHeader brings the
 * accepted header forms to one BmpHeader, with channel masks for pixels above 8 bits and colour
 * table numbers for the rest, so the decoders need not know which form the file had. ReadBmpInfo
 * answers from that header alone. DecodeBmp parses it again, loads the colour table when pixels
 * are indices, and then takes either the run-length or the plain row path; both write into memory
 * the caller supplies.
 */
#include "platform/gfx/ImageCodecs.h"

namespace plat
{

namespace
{

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kPlain = 0;
constexpr uint32_t kRunLength8 = 1;
constexpr uint32_t kRunLength4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

struct BmpHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    // Set when the file gives a negative height: its first row is then the top one.
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = kPlain;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    size_t paletteOffset = 0;
    uint32_t paletteEntries = 0;
    uint32_t paletteEntryBytes = 4;
    size_t dataOffset = 0;
};

// Fills the masks that Field later cuts channels out with. masks[3] stays 0 unless the file
// supplies an alpha mask, and HasAlpha relies on that.
bool ReadMasks(const uint8_t* d, size_t size, uint32_t headerSize, BmpHeader& h)
{
    if (h.compression != kBitFields && h.compression != kAlphaBitFields)
    {
        // Plain 16-bit pixels are 5-5-5, plain 32-bit ones carry no alpha.
        if (h.bits == 16)
            h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        else
            h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
        return true;
    }
    if (h.bits != 16 && h.bits != 32)
        return false;
    // An info header of 40 bytes is followed by its masks; longer headers hold them.
    const uint32_t count = h.compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3;
    // Offset 54 serves both layouts: just behind a 40-byte header, or inside a longer one. In the
    // first case the masks lie beyond what ParseHeader has checked, so the size is tested again
    // here.
    const size_t at = kFileHeaderSize + 40;
    if (size < at + 4 * count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        h.masks[i] = LoadU32(d + at + 4 * i);
    return true;
}

// Checks run in reading order: enough bytes for the header size field, then a known header size,
// then enough bytes for that whole header. The subtraction below cannot wrap because size is at
// least 18 by then.
bool ParseHeader(const uint8_t* d, size_t size, BmpHeader& h)
{
    if (size < kFileHeaderSize + 4 || d[0] != 'B' || d[1] != 'M')
        return false;
    h.dataOffset = LoadU32(d + 10);
    const uint32_t headerSize = LoadU32(d + 14);
    if (headerSize != kCoreHeaderSize && headerSize != 40 && headerSize != 52 &&
        headerSize != 56 && headerSize != 108 && headerSize != 124)
        return false;
    if (size - kFileHeaderSize < headerSize)
        return false;
    const uint8_t* info = d + kFileHeaderSize;
    int64_t width = 0, height = 0;
    // The short header has 16-bit sizes, no compression field and no entry count, so the defaults
    // stand: plain rows and, for indexed pixels, a full table of three-byte entries.
    if (headerSize == kCoreHeaderSize)
    {
        width = LoadU16(info + 4);
        height = LoadU16(info + 6);
        h.bits = LoadU16(info + 10);
        h.paletteEntryBytes = 3;
    }
    else
    {
        width = static_cast<int32_t>(LoadU32(info + 4));
        height = static_cast<int32_t>(LoadU32(info + 8));
        h.bits = LoadU16(info + 14);
        h.compression = LoadU32(info + 16);
        h.paletteEntries = LoadU32(info + 32);
    }
    h.topDown = height < 0;
    h.width = static_cast<uint32_t>(width > 0 ? width : 0);
    // Negated in 64 bits, so the lowest 32-bit height, -2147483648, still gives a valid positive
    // number. A negative width became 0 above and is refused below.
    h.height = static_cast<uint32_t>(height < 0 ? -height : height);
    if (h.width == 0 || h.height == 0)
        return false;
    h.paletteOffset = kFileHeaderSize + headerSize;
    // Run-length data fits one pixel depth for each kind and runs bottom to top, so another depth
    // or a top-down height is refused.
    switch (h.compression)
    {
    case kRunLength8:
        if (h.bits != 8 || h.topDown)
            return false;
        break;
    case kRunLength4:
        if (h.bits != 4 || h.topDown)
            return false;
        break;
    case kPlain:
    case kBitFields:
    case kAlphaBitFields:
        if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 &&
            h.bits != 32)
            return false;
        break;
    default:
        return false;
    }
    if (h.bits > 8)
        return ReadMasks(d, size, headerSize, h);
    // A count of 0 means a full table, and a larger one is cut to what the index can reach: 4-bit
    // pixels get at most 16 entries. This also keeps ReadPalette inside its 256 entries.
    const uint32_t most = 1u << h.bits;
    if (h.paletteEntries == 0 || h.paletteEntries > most)
        h.paletteEntries = most;
    return true;
}

bool HasAlpha(const BmpHeader& h)
{
    return h.bits > 8 && h.masks[3] != 0;
}

// A colour field of any width scaled to 8 bits; an empty field reads as `missing`.
uint8_t Field(uint32_t pixel, uint32_t mask, uint8_t missing)
{
    if (mask == 0)
        return missing;
    // Finds the lowest set bit of the mask, then the length of the run of ones above it. The loop
    // ends because a zero mask has already returned.
    uint32_t shift = 0;
    while (!(mask >> shift & 1u))
        ++shift;
    uint32_t bits = 0;
    while (shift + bits < 32 && (mask >> (shift + bits) & 1u))
        ++bits;
    const uint64_t value = (pixel & mask) >> shift;
    const uint64_t top = (uint64_t{1} << bits) - 1;
    // Adding half of top rounds to the nearest value. For a 5-bit field top is 31, so 16 gives (16
    // * 255 + 15) / 31 = 132, and 31 gives 255.
    return static_cast<uint8_t>((value * 255 + top / 2) / top);
}

// The colour table, 256 entries: indices past the file's own entries are black.
bool ReadPalette(const uint8_t* d, size_t size, const BmpHeader& h, uint8_t (&palette)[256][4])
{
    for (auto& entry : palette)
        entry[0] = entry[1] = entry[2] = 0, entry[3] = 255;
    // 256 entries take 768 bytes with the short header and 1024 with the others. A table cut off
    // by the end of the file fails the read instead of being filled up with black.
    const size_t bytes = size_t{h.paletteEntries} * h.paletteEntryBytes;
    if (h.paletteOffset > size || size - h.paletteOffset < bytes)
        return false;
    for (uint32_t i = 0; i < h.paletteEntries; ++i)
    {
        // File entries are already in blue, green, red order, the order of the output. A fourth
        // byte is skipped and alpha stays 255.
        const uint8_t* p = d + h.paletteOffset + size_t{i} * h.paletteEntryBytes;
        palette[i][0] = p[0];
        palette[i][1] = p[1];
        palette[i][2] = p[2];
    }
    return true;
}

PictureOut Picture(const BmpHeader& h, uint8_t* out)
{
    return PictureOut{out, h.width, h.height, h.topDown, false};
}

bool DecodeRows(const uint8_t* d, size_t size, const BmpHeader& h,
                const uint8_t (&palette)[256][4], uint8_t* out)
{
    const PictureOut picture = Picture(h, out);
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which round up to 3
    // words, or 12 bytes.
    const size_t stride = ((size_t{h.width} * h.bits + 31) / 32) * 4;
    // Dividing the room by the stride avoids a product of stride and height that could overflow.
    // The stride is never 0, since ParseHeader refuses zero widths and depths.
    if (h.dataOffset > size || (size - h.dataOffset) / stride < h.height)
        return false;
    const bool alpha = HasAlpha(h);
    for (uint32_t y = 0; y < h.height; ++y)
    {
        // y counts rows as they lie in the file; the picture carries topDown along with the
        // target.
        const uint8_t* row = d + h.dataOffset + size_t{y} * stride;
        uint8_t* target = picture.At(0, y);
        for (uint32_t x = 0; x < h.width; ++x, target += 4)
        {
            if (h.bits <= 8)
            {
                const size_t bit = size_t{x} * h.bits;
                // The leftmost pixel sits in the highest bits. With 4-bit pixels, x = 1 gives bit
                // 4 and a shift of 0, so the low half of byte 0; with 1-bit pixels, x = 9 reads
                // byte 1 shifted by 6.
                const uint32_t index = row[bit / 8] >> (8 - h.bits - bit % 8) & ((1u << h.bits) - 1);
                std::memcpy(target, palette[index], 4);
                continue;
            }
            const uint8_t* p = row + size_t{x} * (h.bits / 8);
            // A 24-bit pixel is put together from two bytes and one byte, because a 32-bit load of
            // the last pixel could read past the end of the data.
            const uint32_t pixel =
                h.bits == 16 ? LoadU16(p) : h.bits == 24 ? LoadU16(p) | uint32_t{p[2]} << 16 : LoadU32(p);
            target[0] = Field(pixel, h.masks[2], 0);
            target[1] = Field(pixel, h.masks[1], 0);
            target[2] = Field(pixel, h.masks[0], 0);
            target[3] = alpha ? Field(pixel, h.masks[3], 255) : 255;
        }
    }
    return true;
}

// Run-length rows, bottom to top: a count and an index (two alternating ones for 4-bit
// pixels) make a run; a zero count escapes to end of row (0), end of picture (1), a move
// (2, then right and up), or that many literal indices padded to a 16-bit boundary. Pixels
// a file skips stay black with alpha 0, as the zeroed picture holds them; runs past the
// right edge are clipped. A file that ends before its end marker and its last row is cut.
bool DecodeRunLength(const uint8_t* d, size_t size, const BmpHeader& h,
                     const uint8_t (&palette)[256][4], uint8_t* out)
{
    if (h.dataOffset > size)
        return false;
    const bool nibbles = h.compression == kRunLength4;
    const PictureOut picture = Picture(h, out);
    size_t at = h.dataOffset;
    uint32_t x = 0, y = 0;
    const auto put = [&](uint32_t index)
    {
        // Pixels outside the picture are dropped but x still advances, so literals past the right
        // edge are consumed without being written.
        if (x < h.width && y < h.height)
            picture.Put(x, y, palette[index]);
        ++x;
    };
    while (y < h.height)
    {
        // at never passes size, as each step forward is checked first, so this subtraction cannot
        // wrap.
        if (size - at < 2)
            return false;
        const uint32_t count = d[at], value = d[at + 1];
        at += 2;
        if (count > 0)
        {
            // In 4-bit data the count is in pixels, not bytes: count 3 with value 0x4A puts
            // indices 4, 10, 4.
            for (uint32_t i = 0; i < count && x < h.width; ++i)
                put(nibbles ? (i % 2 ? value & 15u : value >> 4) : value);
            continue;
        }
        if (value == 0)
            x = 0, ++y;
        else if (value == 1)
            break;
        else if (value == 2)
        {
            if (size - at < 2)
                return false;
            x += d[at];
            y += d[at + 1];
            at += 2;
        }
        else
        {
            // Five 4-bit literals take 3 bytes and are padded to 4; three 8-bit ones also take 3
            // and are padded to 4. The padding must be present in the file too.
            const size_t bytes = nibbles ? (value + 1) / 2 : value;
            const size_t padded = bytes + (bytes & 1);
            if (size - at < padded)
                return false;
            for (uint32_t i = 0; i < value; ++i)
            {
                const uint8_t byte = d[at + (nibbles ? i / 2 : i)];
                put(nibbles ? (i % 2 ? byte & 15u : byte >> 4) : byte);
            }
            at += padded;
        }
    }
    return true;
}

} // namespace

// Looks at the header and masks alone, so a file accepted here can still fail in DecodeBmp when
// its colour table or pixels are cut short.
GfxResult ReadBmpInfo(const uint8_t* data, size_t size, ImageInfo& info)
{
    BmpHeader h;
    if (!ParseHeader(data, size, h))
        return kGfxInvalidData;
    info = PictureInfo(h.width, h.height, HasAlpha(h), ImageFileType::Bmp);
    return kOk;
}

GfxResult DecodeBmp(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out)
{
    BmpHeader h;
    // A header whose size differs from info is refused before anything is written to out.
    if (!ParseHeader(data, size, h) || h.width != info.width || h.height != info.height)
        return kGfxInvalidData;
    // Left unfilled for pixels above 8 bits, which DecodeRows never looks up here. Run-length
    // files have 4 or 8 bits, so theirs is loaded.
    uint8_t palette[256][4];
    if (h.bits <= 8 && !ReadPalette(data, size, h, palette))
        return kGfxInvalidData;
    const bool runLength = h.compression == kRunLength8 || h.compression == kRunLength4;
    const bool decoded = runLength ? DecodeRunLength(data, size, h, palette, out)
                                   : DecodeRows(data, size, h, palette, out);
    return decoded ? kOk : kGfxInvalidData;
}

} // namespace plat
