#include "platform/gfx/ImageInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using plat::ImageInfo;
using plat::ReadImageInfo;

// A run-length true-colour TGA header, 32 bits per pixel, followed by its packets.
std::vector<uint8_t> RunLengthTga(uint16_t width, uint16_t height, std::vector<uint8_t> packets)
{
    const uint8_t header[18] = {0,
                                0,
                                10,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                uint8_t(width),
                                uint8_t(width >> 8),
                                uint8_t(height),
                                uint8_t(height >> 8),
                                32,
                                8};
    packets.insert(packets.begin(), std::begin(header), std::end(header));
    return packets;
}
} // namespace

TEST(ImageInfoRleTest, CompleteRunLengthTgaIsRead)
{
    // One run packet repeats its pixel 16 times: the whole 4x4 picture.
    const std::vector<uint8_t> file = RunLengthTga(4, 4, {0x8F, 0x11, 0x22, 0x33, 0x44});
    ImageInfo info;
    ASSERT_EQ(ReadImageInfo(file.data(), file.size(), info), plat::kOk);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.height, 4u);
    EXPECT_EQ(info.type, plat::ImageFileType::Tga);
}

// The decoder pads a cut run-length file with zeros; without the packet walk a few bytes
// would stand for a picture of any declared size.
TEST(ImageInfoRleTest, CutRunLengthTgaIsInvalid)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"one pixel of 16", RunLengthTga(4, 4, {0x00, 0x11, 0x22, 0x33, 0x44})},
        {"15 pixels of 16", RunLengthTga(4, 4, {0x8E, 0x11, 0x22, 0x33, 0x44})},
        {"no packets at all, largest edge", RunLengthTga(8192, 8192, {})},
    };
    for (const auto& c : cases)
    {
        ImageInfo info;
        EXPECT_EQ(ReadImageInfo(c.file.data(), c.file.size(), info), plat::kGfxInvalidData)
            << c.name;
    }
}
