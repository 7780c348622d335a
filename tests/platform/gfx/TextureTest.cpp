/*
 * Checks that reading an image header reports the right type, size, mip count and cube flag, and
 * that textures created from files in memory hold the expected levels and pixels. The input is a
 * DDS file built byte by byte, a PNG encoded from a computed picture, or a stored fixture. Each
 * texture test owns its device and releases a texture before the same pointer receives the next
 * one, so the live resource count can drop back to zero.
 */
#include "platform/gfx/Texture.h"
#include "platform/gfx/Device.h"

#include "tests/platform/gfx/ImageFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace plat;

namespace
{

std::string ReadFixture(const std::string& name)
{
    // Binary mode keeps the image bytes unaltered. A file that can't be opened gives an empty
    // string, so the error surfaces in the test that uses it.
    std::ifstream in(std::string(BRELOCK_FIXTURES) + "/render/images/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the low byte first, as DDS headers store their fields: 124 becomes 7C 00 00 00. The
// string must already hold at least at + 4 bytes.
void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A DDS file: header, then `payload` bytes of surface data.
std::string Dds(uint32_t width, uint32_t height, uint32_t mips, uint32_t fourCC, bool cube,
                size_t payload)
{
    // 4 bytes of magic plus the 124-byte header make 128; fields not set below stay zero.
    std::string bytes(128 + payload, '\0');
    bytes.replace(0, 4, "DDS ");
    PutU32(bytes, 4, 124);
    // The mip count flag is set only for a nonzero count, so passing 0 builds a file that declares
    // no mip chain.
    PutU32(bytes, 8, 0x1007 | (mips ? 0x20000 : 0));
    PutU32(bytes, 12, height);
    PutU32(bytes, 16, width);
    PutU32(bytes, 28, mips);
    PutU32(bytes, 76, 32);
    // This pixel format flag says that the four-character code at offset 84 names the format.
    PutU32(bytes, 80, 0x4);
    PutU32(bytes, 84, fourCC);
    // The cube map bit 0x200 together with the six face bits 0x400 to 0x8000.
    PutU32(bytes, 112, cube ? 0xFE00 : 0);
    return bytes;
}

// The characters read as a little-endian number: 0x44 'D', 0x58 'X', 0x54 'T', 0x31 '1'.
constexpr uint32_t kDxt1 = 0x31545844;
constexpr uint32_t kDxt5 = 0x35545844;

} // namespace

TEST(GfxImageInfo, RecognisesEachFileKind)
{
    const struct
    {
        std::string bytes;
        ImageFileType type;
        uint32_t width, height, mips;
        bool cube;
    } cases[] = {
        {ReadFixture("rgb3x3.tga"), ImageFileType::Tga, 3, 3, 1, false},
        {ReadFixture("rgb6x4.jpg"), ImageFileType::Jpg, 6, 4, 1, false},
        {ReadFixture("rgba5x3.png"), ImageFileType::Png, 5, 3, 1, false},
        {ReadFixture("rgb4x2.bmp"), ImageFileType::Bmp, 4, 2, 1, false},
        // 8x8 DXT1 with 4 levels: 32 + 8 + 8 + 8 bytes.
        {Dds(8, 8, 4, kDxt1, false, 56), ImageFileType::Dds, 8, 8, 4, false},
        // 4x4 DXT5 cube, one level: 6 faces of 16 bytes.
        {Dds(4, 4, 0, kDxt5, true, 96), ImageFileType::Dds, 4, 4, 1, true},
    };
    for (const auto& c : cases)
    {
        ImageInfo info;
        ASSERT_EQ(ReadImageInfo(c.bytes.data(), c.bytes.size(), info), kOk)
            << static_cast<int>(c.type);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        // A DDS file without a mip count is expected to report one level, as the cube case shows.
        EXPECT_EQ(info.mipLevels, c.mips);
        EXPECT_EQ(info.isCube, c.cube);
    }
}

TEST(GfxImageInfo, RejectsBadDdsHeadersAndCutSurfaces)
{
    // Each case breaks one rule. 55 bytes is one short of the 56 the mip chain needs, and 80 bytes
    // holds five cube faces of 16. A 4x4 picture allows only three levels (4, 2, 1), and its 4096
    // bytes ensure that the count of 9, not a lack of data, is the reason for refusal.
    const struct
    {
        std::string bytes;
        const char* why;
    } cases[] = {
        {Dds(8, 8, 4, kDxt1, false, 55), "cut dds mip chain"},
        {Dds(4, 4, 0, kDxt5, true, 80), "cut dds cube"},
        {Dds(4, 4, 0, 0x30315844 /* DX10 */, false, 64), "unknown dds format"},
        {Dds(4, 4, 9, kDxt1, false, 4096), "more mips than the size allows"},
        {Dds(0, 4, 0, kDxt1, false, 64), "zero width"},
        {Dds(4, 4, 0, kDxt1, false, 0).substr(0, 100), "cut dds header"},
    };
    for (const auto& c : cases)
    {
        ImageInfo info;
        EXPECT_EQ(ReadImageInfo(c.bytes.data(), c.bytes.size(), info), kGfxInvalidData) << c.why;
    }
}

// The decoded picture fills the top level, sampled to the texture's own size.
TEST(GfxTexture, TopLevelHoldsTheDecodedPicture)
{
    Device device;
    const std::vector<uint8_t> picture = imagefiles::Picture(5, 3, true);
    const std::vector<uint8_t> png = imagefiles::Png(picture, 5, 3, true);
    const auto pixelAt = [&](uint32_t x, uint32_t y)
    { return std::vector<uint8_t>(&picture[(y * 5 + x) * 4], &picture[(y * 5 + x) * 4] + 4); };

    // Keeps the file's own 5x3 size, so the picture can be compared without any resampling.
    TextureLoadDesc exact;
    exact.width = exact.height = kDefaultNonPow2;
    Texture* texture = nullptr;
    ASSERT_EQ(CreateTextureFromFileInMemory(device, png.data(), png.size(), exact, &texture), kOk);
    LockedRect rect;
    ASSERT_EQ(texture->LockRect(0, rect, 0), kOk);
    const auto* bits = static_cast<const uint8_t*>(rect.bits);
    // One comparison covers all three rows, which also requires them to be packed with a pitch of
    // 5 * 4 = 20 bytes.
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + picture.size()), picture);
    texture->Release();

    // 5 x 3 rounds up to 8 x 4: texel (7, 3) lies over pixel (4, 2), texel (2, 1) over (1, 1).
    ASSERT_EQ(CreateTextureFromFileInMemory(device, png.data(), png.size(), {}, &texture), kOk);
    ASSERT_EQ(texture->LockRect(0, rect, 0), kOk);
    bits = static_cast<const uint8_t*>(rect.bits);
    const auto texelAt = [&](uint32_t x, uint32_t y)
    { return std::vector<uint8_t>(bits + y * rect.pitch + x * 4, bits + y * rect.pitch + x * 4 + 4); };
    // Scaling the texel centres gives these pairs: (7 + 0.5) * 5 / 8 = 4.69 lands in column 4, and
    // (3 + 0.5) * 3 / 4 = 2.63 in row 2.
    EXPECT_EQ(texelAt(7, 3), pixelAt(4, 2));
    EXPECT_EQ(texelAt(2, 1), pixelAt(1, 1));
    EXPECT_EQ(texelAt(0, 0), pixelAt(0, 0));
    texture->Release();
}

TEST(GfxTexture, DefaultSizesRoundUpToPowersOfTwo)
{
    Device device;
    const std::string png = ReadFixture("rgba5x3.png");
    Texture* texture = nullptr;
    ASSERT_EQ(CreateTextureFromFileInMemory(device, png.data(), png.size(), {}, &texture), kOk);
    uint32_t w = 0, h = 0;
    texture->GetLevelSize(0, w, h);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(texture->GetLevelCount(), 4u); // 8x4, 4x2, 2x1, 1x1
    EXPECT_EQ(texture->GetFormat(), Format::A8R8G8B8);
    EXPECT_EQ(texture->GetSourceInfo().width, 5u);
    // Levels run from 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(texture->GetLevelSize(4, w, h), kGfxInvalidCall);

    // The level of detail of a managed texture, clamped to its last level.
    EXPECT_EQ(texture->SetLOD(2), 0u);
    // SetLOD returns the previous value, here the 2 set above; the 9 is stored as 3.
    EXPECT_EQ(texture->SetLOD(9), 2u);
    EXPECT_EQ(texture->GetLOD(), 3u);
    texture->Release();

    TextureLoadDesc exact;
    exact.width = exact.height = kDefaultNonPow2;
    exact.mipLevels = 1;
    exact.pool = Pool::Default;
    ASSERT_EQ(CreateTextureFromFileInMemory(device, png.data(), png.size(), exact, &texture), kOk);
    texture->GetLevelSize(0, w, h);
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(texture->SetLOD(1), 0u); // only managed textures have a level of detail
    EXPECT_EQ(texture->GetLOD(), 0u);
    texture->Release();
}

TEST(GfxTexture, CubesAndFailures)
{
    Device device;
    const std::string cube = Dds(4, 4, 0, kDxt5, true, 96);
    Texture* texture = nullptr;
    ASSERT_EQ(CreateCubeTextureFromFileInMemory(device, cube.data(), cube.size(), {}, &texture),
              kOk);
    EXPECT_TRUE(texture->IsCube());
    EXPECT_EQ(texture->GetFormat(), Format::Dxt5);
    LockedRect rect;
    EXPECT_EQ(texture->LockRect(0, rect, 0), kGfxInvalidCall); // compressed: no pixel access
    texture->Release();

    const std::string tga = ReadFixture("rgb3x3.tga");
    device.FailNext(GfxOp::CreateTexture);
    EXPECT_LT(CreateTextureFromFileInMemory(device, tga.data(), tga.size(), {}, &texture), 0);
    // The pointer still held the released cube before the call, so this proves that a failed
    // creation clears it.
    EXPECT_EQ(texture, nullptr);
    // 10 bytes end inside the 18-byte TGA header.
    EXPECT_EQ(CreateTextureFromFileInMemory(device, tga.data(), 10, {}, &texture), kGfxInvalidData);
    EXPECT_EQ(device.LiveResourceCount(), 0u);

    ASSERT_EQ(device.CreateTexture(4, 2, 1, 0, Format::X8R8G8B8, Pool::Managed, &texture), kOk);
    ASSERT_EQ(texture->LockRect(0, rect, 0), kOk);
    // Four pixels of 4 bytes each.
    EXPECT_EQ(rect.pitch, 16u);
    // A level that is already locked refuses a second lock, and the first lock stays valid to be
    // undone below.
    EXPECT_EQ(texture->LockRect(0, rect, 0), kGfxInvalidCall);
    EXPECT_EQ(texture->UnlockRect(0), kOk);
    texture->Release();
}
