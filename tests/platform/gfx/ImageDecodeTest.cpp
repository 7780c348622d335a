#include "platform/gfx/ImageInfo.h"

#include "tests/platform/gfx/ImageFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

using namespace plat;
using imagefiles::Bytes;

namespace
{

Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(BRELOCK_FIXTURES) + "/render/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files these tests make that once broke a decoder seed the image fuzzer's corpus. The
// fuzzer reads its first byte as options; 0 leaves the file as it is.
void SaveSeed(const std::string& name, const Bytes& file)
{
    const std::filesystem::path folder =
        std::filesystem::path(BRELOCK_BINARY_DIR) / "fuzz-corpus" / "ImageFuzz";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.put('\0');
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void Put16(Bytes& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, size_t at, uint32_t value)
{
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

// 18-byte header, then the colour map and the pixel data as given.
Bytes Tga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
          const Bytes& body, uint16_t mapLength = 0, uint8_t mapBits = 0)
{
    Bytes file(18, 0);
    file[1] = mapLength ? 1 : 0;
    file[2] = type;
    Put16(file, 5, mapLength);
    file[7] = mapBits;
    Put16(file, 12, width);
    Put16(file, 14, height);
    file[16] = depth;
    file[17] = descriptor;
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// File header and an info header of `headerSize` bytes; bit masks sit at offset 54 (inside
// the longer headers, after the 40-byte one), then the colour table, then the rows.
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
          const Bytes& palette, const Bytes& rows, uint32_t headerSize = 40,
          const std::vector<uint32_t>& masks = {})
{
    const size_t maskBytes = headerSize == 40 ? masks.size() * 4 : 0;
    Bytes file(14 + headerSize + maskBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    const size_t offset = file.size() + palette.size();
    Put32(file, 2, static_cast<uint32_t>(offset + rows.size()));
    Put32(file, 10, static_cast<uint32_t>(offset));
    Put32(file, 14, headerSize);
    Put32(file, 18, static_cast<uint32_t>(width));
    Put32(file, 22, static_cast<uint32_t>(height));
    Put16(file, 26, 1);
    Put16(file, 28, bits);
    Put32(file, 30, compression);
    Put32(file, 46, static_cast<uint32_t>(palette.size() / 4));
    for (size_t i = 0; i < masks.size(); ++i)
        Put32(file, 54 + 4 * i, masks[i]);
    return Concat({file, palette, rows});
}

// A BMP with the 12-byte core header, 24 bits per pixel; `rowBytes` bytes of rows follow.
Bytes CoreBmp(uint16_t width, uint16_t height, size_t rowBytes)
{
    Bytes file(26, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<uint32_t>(26 + rowBytes));
    Put32(file, 10, 26);
    Put32(file, 14, 12);
    Put16(file, 18, width);
    Put16(file, 20, height);
    Put16(file, 22, 1);
    Put16(file, 24, 24);
    file.resize(26 + rowBytes, 0x5A);
    return file;
}

Bytes Px(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255)
{
    return {b, g, r, a};
}

const Bytes kBlue = Px(255, 0, 0), kGreen = Px(0, 255, 0), kRed = Px(0, 0, 255);
const Bytes kDark = Px(10, 20, 30);

int LargestDifference(const Bytes& a, const Bytes& b)
{
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

struct Expected
{
    const char* name;
    Bytes file;
    uint32_t width, height;
    Format format;
    Bytes pixels;
    int tolerance = 0;
};

void ExpectDecodes(const Expected& c)
{
    ImageInfo info;
    PixelBytes pixels;
    ASSERT_EQ(DecodeImage(c.file.data(), c.file.size(), info, pixels), kOk) << c.name;
    EXPECT_EQ(info.width, c.width) << c.name;
    EXPECT_EQ(info.height, c.height) << c.name;
    EXPECT_EQ(info.format, c.format) << c.name;
    const Bytes got(pixels.get(), pixels.get() + size_t{info.width} * info.height * 4);
    EXPECT_LE(LargestDifference(got, c.pixels), c.tolerance) << c.name;
}

} // namespace

TEST(ImageDecode, PngAndJpegGiveBackTheirPixels)
{
    using namespace imagefiles;
    const Bytes opaque = Picture(16, 8, false), clear = Picture(7, 5, true);
    const Bytes progressive = Jpeg(opaque, 16, 8, true);
    const Bytes emptyIdat = WithEmptyIdat(Png(opaque, 16, 8, false));
    SaveSeed("progressive.jpg", progressive);
    SaveSeed("empty-idat.png", emptyIdat);
    const Expected cases[] = {
        {"opaque png", Png(opaque, 16, 8, false), 16, 8, Format::X8R8G8B8, opaque},
        {"png with alpha", Png(clear, 7, 5, true), 7, 5, Format::A8R8G8B8, clear},
        // An empty data chunk before the picture data is legal and holds nothing.
        {"png with an empty IDAT first", emptyIdat, 16, 8, Format::X8R8G8B8, opaque},
        {"baseline jpeg", Jpeg(opaque, 16, 8, false), 16, 8, Format::X8R8G8B8, opaque, 12},
        {"progressive jpeg", progressive, 16, 8, Format::X8R8G8B8, opaque, 12},
    };
    for (const Expected& c : cases)
        ExpectDecodes(c);
}

// Refinement scans refine coefficients an earlier scan coded; with no earlier scan the
// picture would come from memory nothing wrote. The file is refused, every time.
TEST(ImageDecode, RefinementOnlyProgressiveJpegIsRefused)
{
    using namespace imagefiles;
    const Bytes whole = Jpeg(Picture(32, 32, false), 32, 32, true);
    const Bytes refinement = RefinementOnly(whole);
    SaveSeed("refinement-only.jpg", refinement);
    ASSERT_LT(refinement.size(), whole.size());
    const auto segments = JpegSegments(refinement);
    ASSERT_TRUE(std::any_of(segments.begin(), segments.end(),
                            [](const JpegSegment& s) { return s.marker == 0xDA; }));

    ImageInfo info;
    EXPECT_EQ(ReadImageInfo(refinement.data(), refinement.size(), info), kOk);
    PixelBytes pixels;
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(DecodeImage(refinement.data(), refinement.size(), info, pixels), kGfxInvalidData);
    EXPECT_FALSE(pixels);
}

// The size a header declares is checked before any pixel is decoded: beyond the edge limit
// or the byte budget the file is refused from its header; within them, a header that
// promises more than the data holds passes the header check and fails the decode.
TEST(ImageDecode, DeclaredSizeIsCheckedFromTheHeader)
{
    using namespace imagefiles;
    const Bytes small = Picture(8, 8, false);
    const Bytes hugeJpeg = WithJpegSize(Jpeg(small, 8, 8, false, 50), 8192, 8192);
    const Bytes hugePng = WithPngSize(Png(small, 8, 8, false), 4096, 2048);
    SaveSeed("huge-declared.jpg", hugeJpeg);
    SaveSeed("huge-declared.png", hugePng);
    const struct
    {
        const char* name;
        Bytes file;
        bool headerAccepted;
    } cases[] = {
        {"jpeg of 8192 x 8192, over the byte budget", hugeJpeg, false},
        {"png one past the edge limit", WithPngSize(Png(small, 8, 8, false), 8193, 1), false},
        {"tga one past the edge limit", Tga(2, 8193, 1, 24, 0, Bytes(3 * 8193)), false},
        {"bmp one row over the byte budget", Bmp(4096, 2049, 8, 0, {}, {}), false},
        {"png at the byte budget with 8 x 8 of data", hugePng, true},
        {"jpeg at the byte budget with 8 x 8 of data",
         WithJpegSize(Jpeg(small, 8, 8, true), 4096, 2048), true},
    };
    for (const auto& c : cases)
    {
        ImageInfo info;
        ASSERT_EQ(ReadImageInfo(c.file.data(), c.file.size(), info) == kOk, c.headerAccepted)
            << c.name;
        PixelBytes pixels;
        EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), info, pixels), kGfxInvalidData)
            << c.name;
        if (c.headerAccepted)
        {
            EXPECT_EQ(info.width, 4096u) << c.name;
        }
    }
}

TEST(ImageDecode, CutAndCorruptFilesAreRefused)
{
    using namespace imagefiles;
    const Bytes png = ReadFixture("rgba5x3.png");
    const Bytes jpg = ReadFixture("rgb6x4.jpg");
    const Bytes tga = ReadFixture("rgb3x3.tga");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpg.empty());
    // A Huffman table claiming more than 256 codes.
    Bytes greedy = jpg;
    const uint8_t tableMarker[] = {0xFF, 0xC4};
    const auto table = std::search(greedy.begin(), greedy.end(), std::begin(tableMarker),
                                   std::end(tableMarker));
    ASSERT_NE(table, greedy.end());
    std::fill(table + 5, table + 21, 0x20);
    // The first scan names DC table 2, which no segment defines.
    Bytes undefined = jpg;
    const JpegSegment scan = JpegSegments(jpg).back();
    ASSERT_EQ(scan.marker, 0xDA);
    undefined[scan.begin + 6] = 0x20;
    Bytes badCrc = png;
    badCrc[FindChunk(png, "IDAT") + 8] ^= 0xFF;
    const Bytes rleHeader = Tga(10, 4, 4, 32, 8, {});
    const struct
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"unknown", Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'n', 'o', 't', ' ', 'a', 'n', ' ',
                          'i', 'm', 'a', 'g', 'e'}},
        {"cut png", Bytes(png.begin(), png.begin() + png.size() / 2 + 10)},
        {"png with a damaged data chunk", badCrc},
        {"cut jpeg", Bytes(jpg.begin(), jpg.end() - 20)},
        {"jpeg with an oversized code table", greedy},
        {"jpeg naming an undefined table", undefined},
        {"cut tga", Bytes(tga.begin(), tga.end() - 1)},
        {"run-length tga, one pixel of 16", Concat({rleHeader, {0x00, 1, 2, 3, 4}})},
        {"run-length tga, 15 pixels of 16", Concat({rleHeader, {0x8E, 1, 2, 3, 4}})},
        {"run-length tga, no packets", rleHeader},
        {"colour-mapped tga, index past the map", Tga(1, 1, 1, 8, 0, {0, 0, 0, 5}, 1, 24)},
        {"core-header bmp one byte short", CoreBmp(4, 4, 47)},
        {"core-header bmp without rows", CoreBmp(1024, 1024, 0)},
        {"bmp rows one byte short", Bmp(4, 2, 24, 0, {}, Bytes(23))},
        {"run-length bmp without an end", Bmp(4, 2, 8, 1, Bytes(16), {4, 1, 0, 0})},
    };
    for (const auto& c : cases)
    {
        ImageInfo info;
        PixelBytes pixels;
        EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), info, pixels), kGfxInvalidData)
            << c.name;
    }
}

TEST(ImageDecode, TgaLayouts)
{
    const Bytes bgrRows = {255, 0, 0, 0, 255, 0, /* bottom row */ 0, 0, 255, 10, 20, 30};
    const Bytes topDown = Concat({kRed, kDark, kBlue, kGreen});
    const Expected cases[] = {
        {"24-bit, bottom row first", Tga(2, 2, 2, 24, 0, bgrRows), 2, 2, Format::X8R8G8B8,
         topDown},
        {"24-bit, top row first", Tga(2, 2, 2, 24, 0x20, bgrRows), 2, 2, Format::X8R8G8B8,
         Concat({kBlue, kGreen, kRed, kDark})},
        {"24-bit, right to left", Tga(2, 2, 1, 24, 0x30, {255, 0, 0, 0, 255, 0}), 2, 1,
         Format::X8R8G8B8, Concat({kGreen, kBlue})},
        {"32-bit runs crossing a row", Tga(10, 2, 2, 32, 0x28, {0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}),
         2, 2, Format::A8R8G8B8, Concat({Px(1, 2, 3, 4), Px(1, 2, 3, 4), Px(1, 2, 3, 4),
                                          Px(5, 6, 7, 8)})},
        {"colour-mapped", Tga(1, 3, 1, 8, 0x20, {255, 0, 0, 0, 0, 255, 1, 0, 1}, 2, 24), 3, 1,
         Format::X8R8G8B8, Concat({kRed, kBlue, kRed})},
        {"grey", Tga(3, 2, 1, 8, 0x20, {7, 200}), 2, 1, Format::X8R8G8B8,
         Concat({Px(7, 7, 7), Px(200, 200, 200)})},
        {"16-bit with an alpha bit", Tga(2, 2, 1, 16, 0x21, {0x1F, 0x80, 0xE0, 0x03}), 2, 1,
         Format::A8R8G8B8, Concat({kBlue, Px(0, 255, 0, 0)})},
    };
    for (const Expected& c : cases)
        ExpectDecodes(c);
}

TEST(ImageDecode, BmpLayouts)
{
    // Colour table: 0 dark, 1 red, 2 green, 3 blue (blue, green, red, unused).
    const Bytes palette = {30, 20, 10, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    const Bytes d = Px(30, 20, 10), r = kRed, g = kGreen, b = kBlue, none = Px(0, 0, 0, 0);
    // Bottom row: a run of three 1s and one 2, end of row; middle row: three literal
    // indices (padded to an even count), end of row; top row: a move two to the right, a
    // run of two 3s, end of picture. The pixels skipped stay black with alpha 0.
    const Bytes rle8 = {3, 1, 1, 2, 0, 0, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    const Expected cases[] = {
        {"run-length, 8 bits", Bmp(4, 3, 8, 1, palette, rle8), 4, 3, Format::X8R8G8B8,
         Concat({none, none, b, b, g, r, g, none, r, r, r, g})},
        {"run-length, 4 bits", Bmp(5, 1, 4, 2, palette, {5, 0x12, 0, 1}), 5, 1,
         Format::X8R8G8B8, Concat({r, g, r, g, r})},
        {"1 bit, 9 pixels", Bmp(9, 1, 1, 0, palette, {0xAA, 0x80, 0, 0}), 9, 1, Format::X8R8G8B8,
         Concat({r, d, r, d, r, d, r, d, r})},
        // Rows of 3 pixels are padded from 9 to 12 bytes.
        {"24-bit, bottom row first",
         Bmp(3, 2, 24, 0, {}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 10, 20, 30, 10, 20, 30,
                               10, 20, 30, 0, 0, 0}),
         3, 2, Format::X8R8G8B8, Concat({Px(10, 20, 30), Px(10, 20, 30), Px(10, 20, 30), b, g, r})},
        {"24-bit, top row first", Bmp(1, -2, 24, 0, {}, {255, 0, 0, 0, 0, 0, 255, 0}), 1, 2,
         Format::X8R8G8B8, Concat({b, r})},
        {"32-bit without alpha", Bmp(1, 1, 32, 0, {}, {1, 2, 3, 4}), 1, 1, Format::X8R8G8B8,
         Px(1, 2, 3)},
        {"32-bit with an alpha mask",
         Bmp(1, 1, 32, 3, {}, {1, 2, 3, 4}, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 1, 1,
         Format::A8R8G8B8, Px(1, 2, 3, 4)},
        {"16-bit 5-6-5 masks", Bmp(1, 1, 16, 3, {}, {0x1F, 0xF8, 0, 0}, 40, {0xF800, 0x07E0, 0x1F}),
         1, 1, Format::X8R8G8B8, Px(255, 0, 255)},
    };
    for (const Expected& c : cases)
        ExpectDecodes(c);
}
