#include "platform/gfx/ImageInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using plat::ImageInfo;
using plat::ReadImageInfo;

// A BMP with the 12-byte core header, 24 bits per pixel; `pixelBytes` bytes of rows follow.
std::vector<uint8_t> CoreHeaderBmp(uint16_t width, uint16_t height, size_t pixelBytes)
{
    const size_t size = 26 + pixelBytes;
    std::vector<uint8_t> file = {'B', 'M'};
    auto put16 = [&](uint32_t value)
    {
        file.push_back(uint8_t(value));
        file.push_back(uint8_t(value >> 8));
    };
    auto put32 = [&](uint32_t value)
    {
        put16(value);
        put16(value >> 16);
    };
    put32(uint32_t(size)); // file size
    put32(0);              // reserved
    put32(26);             // offset of the rows
    put32(12);             // header size
    put16(width);
    put16(height);
    put16(1);  // planes
    put16(24); // bits per pixel
    file.resize(size, 0x5A);
    return file;
}
} // namespace

TEST(ImageInfoCoreBmpTest, CompleteCoreHeaderBmpIsRead)
{
    // Four rows of 12 bytes.
    const std::vector<uint8_t> file = CoreHeaderBmp(4, 4, 48);
    ImageInfo info;
    ASSERT_EQ(ReadImageInfo(file.data(), file.size(), info), plat::kOk);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.height, 4u);
    EXPECT_EQ(info.type, plat::ImageFileType::Bmp);
}

// The decoder pads a cut core-header file with zeros: unchecked, a few bytes would stand for
// a picture of any declared size.
TEST(ImageInfoCoreBmpTest, CutCoreHeaderBmpIsInvalid)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"one byte short", CoreHeaderBmp(4, 4, 47)},
        {"no rows, largest edge", CoreHeaderBmp(8192, 8192, 0)},
    };
    for (const auto& c : cases)
    {
        ImageInfo info;
        EXPECT_EQ(ReadImageInfo(c.file.data(), c.file.size(), info), plat::kGfxInvalidData)
            << c.name;
    }
}
