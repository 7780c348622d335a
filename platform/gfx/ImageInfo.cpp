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

// Walks the run-length packets: a run packet holds one pixel repeated, a raw packet its
// pixels one by one. True when the packets cover every pixel within the data.
bool TgaRunsComplete(const uint8_t* d, size_t size, size_t offset, uint64_t pixels,
                     uint32_t pixelBytes)
{
    uint64_t covered = 0;
    while (covered < pixels)
    {
        if (offset >= size)
            return false;
        const uint8_t header = d[offset++];
        const uint32_t count = (header & 0x7Fu) + 1u;
        const uint64_t bytes = (header & 0x80u) ? pixelBytes : uint64_t{count} * pixelBytes;
        if (bytes > size - offset)
            return false;
        offset += bytes;
        covered += count;
    }
    return true;
}

// The decoder pads a short read with zeros instead of failing, so the sizes that a file
// declares are checked against what it holds.
bool TgaComplete(const uint8_t* d, size_t size)
{
    if (size < 18)
        return false;
    const uint32_t type = d[2];
    const uint64_t mapBytes = uint64_t{U16(d + 5)} * ((d[7] + 7u) / 8u);
    const uint64_t pixels = uint64_t{U16(d + 12)} * U16(d + 14);
    const uint32_t pixelBytes = (d[16] + 7u) / 8u;
    const uint64_t start = 18u + d[0] + mapBytes;
    if (start > size)
        return false;
    if (type == 9 || type == 10 || type == 11)
        return TgaRunsComplete(d, size, static_cast<size_t>(start), pixels, pixelBytes);
    return start + pixels * pixelBytes <= size;
}

// Uncompressed rows are checked against the file; the core header (12 bytes) has 16-bit
// sizes and no compression, the longer info headers 32-bit sizes and a compression field.
bool BmpComplete(const uint8_t* d, size_t size)
{
    if (size < 26)
        return false;
    const bool coreHeader = U32(d + 14) == 12;
    if (!coreHeader && size < 34)
        return false;
    const uint32_t compression = coreHeader ? 0 : U32(d + 30);
    if (compression != 0 && compression != 3)
        return true;
    const int64_t width = coreHeader ? U16(d + 18) : static_cast<int32_t>(U32(d + 18));
    const int64_t height = coreHeader ? U16(d + 20) : static_cast<int32_t>(U32(d + 22));
    const uint64_t bits = coreHeader ? U16(d + 24) : U16(d + 28);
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

uint32_t BigEndian16(const uint8_t* p)
{
    return uint32_t{p[0]} << 8 | p[1];
}

// The decoder trusts the counts of a Huffman table and writes past its arrays when they add
// up to more than 256 codes, so every table in every segment is checked first.
// Checks a table segment's code counts and notes which tables it defines: bit 4 x class +
// id of `defined` (class 0 for DC, 1 for AC; ids 0 to 3).
bool HuffmanTablesSound(const uint8_t* d, size_t size, size_t begin, size_t end,
                        uint32_t& defined)
{
    size_t at = begin;
    while (at < end)
    {
        if (end - at < 17)
            return false;
        const uint32_t tableClass = d[at] >> 4;
        const uint32_t id = d[at] & 0x0Fu;
        if (tableClass > 1 || id > 3)
            return false;
        uint32_t codes = 0;
        for (size_t i = 1; i <= 16; ++i)
            codes += d[at + i];
        if (codes > 256 || end - at - 17 < codes)
            return false;
        defined |= 1u << (tableClass * 4 + id);
        at += 17 + codes;
    }
    return at == end && end <= size;
}

// The decoder never clears its tables, so a scan that names a table no segment defined
// would decode with whatever memory held. A scan that codes DC values (spectral start 0)
// needs its DC tables, one that codes AC values (spectral end above 0) its AC tables.
bool ScanTablesDefined(const uint8_t* d, size_t begin, size_t end, uint32_t defined)
{
    if (begin >= end)
        return false;
    const size_t components = d[begin];
    const size_t spectral = begin + 1 + 2 * components;
    if (spectral + 2 > end)
        return false;
    const bool codesDc = d[spectral] == 0;
    const bool codesAc = d[spectral + 1] > 0;
    for (size_t i = 0; i < components; ++i)
    {
        const uint8_t tables = d[begin + 2 + 2 * i];
        const uint32_t dc = tables >> 4;
        const uint32_t ac = tables & 0x0Fu;
        if (codesDc && (dc > 3 || !(defined & (1u << dc))))
            return false;
        if (codesAc && (ac > 3 || !(defined & (1u << (4 + ac)))))
            return false;
    }
    return true;
}

// The decoder takes any run of 0xFF bytes before the start-of-image marker.
size_t JpegStart(const uint8_t* d, size_t size)
{
    if (size < 2 || d[0] != 0xFF)
        return 0;
    size_t at = 1;
    while (at < size && d[at] == 0xFF)
        ++at;
    return at < size && d[at] == 0xD8 ? at + 1 : 0;
}

// Walks the marker segments, stepping over entropy-coded data after each scan header.
bool JpegSegmentsSound(const uint8_t* d, size_t size)
{
    size_t at = JpegStart(d, size);
    uint32_t defined = 0;
    while (at + 1 < size)
    {
        if (d[at] != 0xFF)
            return false;
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF)
        {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
        {
            at += 2;
            continue;
        }
        if (at + 4 > size)
            return false;
        const size_t length = BigEndian16(d + at + 2);
        if (length < 2 || at + 2 + length > size)
            return false;
        if (marker == 0xC4 && !HuffmanTablesSound(d, size, at + 4, at + 2 + length, defined))
            return false;
        if (marker == 0xDA && !ScanTablesDefined(d, at + 4, at + 2 + length, defined))
            return false;
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        while (at + 1 < size)
        {
            const uint8_t next = d[at + 1];
            if (d[at] == 0xFF && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
                break;
            ++at;
        }
    }
    return false;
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
    else if (JpegStart(bytes, size) != 0)
    {
        type = ImageFileType::Jpg;
        complete = JpegComplete(bytes, size) && JpegSegmentsSound(bytes, size);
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
    return kOk;
}

} // namespace plat
