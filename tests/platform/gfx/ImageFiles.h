#pragma once

// Picture files made on the spot for the image tests, the benchmark and the fuzzer's seeds:
// PNG and JPEG through the encoders of the libraries that decode them, and the variants that
// broke earlier decoders (a progressive file of refinement scans only, a header declaring a
// huge size, a zero-length data chunk before the picture data).
#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace imagefiles
{

using Bytes = std::vector<uint8_t>;

// Blue, green, red, alpha rows: smooth gradients with a little grain, as textures look.
inline Bytes Picture(uint32_t width, uint32_t height, bool alpha)
{
    Bytes pixels(size_t{width} * height * 4);
    uint32_t grain = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            grain = grain * 1103515245u + 12345u;
            uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<uint8_t>(128 + (grain >> 28));
            p[3] = alpha ? static_cast<uint8_t>((x + y) * 255 / (width + height)) : 255;
        }
    return pixels;
}

inline Bytes Png(const Bytes& bgra, uint32_t width, uint32_t height, bool alpha)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    Bytes source = bgra;
    if (!alpha)
    {
        image.format = PNG_FORMAT_BGR;
        source.clear();
        for (size_t i = 0; i < bgra.size(); i += 4)
            source.insert(source.end(), &bgra[i], &bgra[i] + 3);
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, source.data(), 0, nullptr))
        std::abort();
    Bytes file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, source.data(), 0, nullptr))
        std::abort();
    file.resize(size);
    return file;
}

inline Bytes Jpeg(const Bytes& bgra, uint32_t width, uint32_t height, bool progressive,
                  int quality = 95)
{
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
    if (tjCompress2(handle, bgra.data(), static_cast<int>(width), 0, static_cast<int>(height),
                    TJPF_BGRA, &out, &size, TJSAMP_444, quality, flags) != 0)
        std::abort();
    Bytes file(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return file;
}

inline uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline void PutBigEndian32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline uint32_t Crc32(const uint8_t* p, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Offset of the first PNG chunk of the given type (after the 8-byte signature).
inline size_t FindChunk(const Bytes& png, const char* type)
{
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + BigEndian32(&png[at]))
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type)
            return at;
    std::abort();
}

// A data chunk holding nothing, put before the first one that holds the picture.
inline Bytes WithEmptyIdat(Bytes png)
{
    uint8_t chunk[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    PutBigEndian32(chunk + 8, Crc32(chunk + 4, 4));
    const size_t at = FindChunk(png, "IDAT");
    png.insert(png.begin() + at, chunk, chunk + 12);
    return png;
}

// The header's size replaced (its checksum kept right), the picture data left as it was.
inline Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height)
{
    const size_t at = FindChunk(png, "IHDR");
    PutBigEndian32(&png[at + 8], width);
    PutBigEndian32(&png[at + 12], height);
    PutBigEndian32(&png[at + 8 + 13], Crc32(&png[at + 4], 4 + 13));
    return png;
}

struct JpegSegment
{
    size_t begin; // at its marker
    size_t end;   // past its entropy-coded data, for a scan
    uint8_t marker;
};

inline std::vector<JpegSegment> JpegSegments(const Bytes& jpeg)
{
    std::vector<JpegSegment> segments;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xD9)
    {
        const uint8_t marker = jpeg[at + 1];
        size_t end = at + 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
        if (marker == 0xDA)
            while (end + 1 < jpeg.size() &&
                   !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0))
                ++end;
        segments.push_back({at, end, marker});
        at = end;
    }
    return segments;
}

// A progressive file with every first scan removed: only refinement scans (those whose
// successive-approximation high bit is set) are left, refining coefficients nothing coded.
inline Bytes RefinementOnly(const Bytes& jpeg)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const JpegSegment& s : JpegSegments(jpeg))
    {
        bool keep = s.marker != 0xDA;
        if (!keep)
        {
            const size_t components = jpeg[s.begin + 4];
            keep = jpeg[s.begin + 4 + 1 + 2 * components + 2] >> 4 != 0;
        }
        if (keep)
            out.insert(out.end(), jpeg.begin() + s.begin, jpeg.begin() + s.end);
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// The frame header's size replaced; the scans are kept, so they end long before the picture.
inline Bytes WithJpegSize(Bytes jpeg, uint16_t width, uint16_t height)
{
    for (const JpegSegment& s : JpegSegments(jpeg))
        if (s.marker == 0xC0 || s.marker == 0xC2)
        {
            jpeg[s.begin + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[s.begin + 6] = static_cast<uint8_t>(height);
            jpeg[s.begin + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[s.begin + 8] = static_cast<uint8_t>(width);
        }
    return jpeg;
}

} // namespace imagefiles
