#include "platform/gfx/Texture.h"
#include "platform/gfx/Device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace plat;

namespace
{

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(BRELOCK_FIXTURES) + "/render/images/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A DDS file: header, then `payload` bytes of surface data.
std::string Dds(uint32_t width, uint32_t height, uint32_t mips, uint32_t fourCC, bool cube,
                size_t payload)
{
    std::string bytes(128 + payload, '\0');
    bytes.replace(0, 4, "DDS ");
    PutU32(bytes, 4, 124);
    PutU32(bytes, 8, 0x1007 | (mips ? 0x20000 : 0));
    PutU32(bytes, 12, height);
    PutU32(bytes, 16, width);
    PutU32(bytes, 28, mips);
    PutU32(bytes, 76, 32);
    PutU32(bytes, 80, 0x4);
    PutU32(bytes, 84, fourCC);
    PutU32(bytes, 112, cube ? 0xFE00 : 0);
    return bytes;
}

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
        EXPECT_EQ(info.mipLevels, c.mips);
        EXPECT_EQ(info.isCube, c.cube);
    }
}

TEST(GfxImageInfo, RejectsUnknownAndTruncatedData)
{
    const std::string png = ReadFixture("rgba5x3.png");
    const std::string jpg = ReadFixture("rgb6x4.jpg");
    const std::string tga = ReadFixture("rgb3x3.tga");
    const std::string bmp = ReadFixture("rgb4x2.bmp");
    ASSERT_FALSE(png.empty());
    // A Huffman table that claims more than 256 codes would make the decoder write past it.
    std::string greedy = jpg;
    const size_t table = greedy.find("\xFF\xC4");
    ASSERT_NE(table, std::string::npos);
    for (size_t i = 0; i < 16; ++i)
        greedy[table + 5 + i] = '\x20';
    const struct
    {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"hello, not an image at all", "unknown"},
        {png.substr(0, png.size() / 2), "cut png"},
        {jpg.substr(0, jpg.size() - 20), "cut jpeg"},
        {greedy, "jpeg with an oversized code table"},
        {tga.substr(0, tga.size() - 1), "cut tga"},
        {bmp.substr(0, bmp.size() - 4), "cut bmp"},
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
    EXPECT_EQ(texture->GetLevelSize(4, w, h), kGfxInvalidCall);

    // The level of detail of a managed texture, clamped to its last level.
    EXPECT_EQ(texture->SetLOD(2), 0u);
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
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(CreateTextureFromFileInMemory(device, tga.data(), 10, {}, &texture), kGfxInvalidData);
    EXPECT_EQ(device.LiveResourceCount(), 0u);

    ASSERT_EQ(device.CreateTexture(4, 2, 1, 0, Format::X8R8G8B8, Pool::Managed, &texture), kOk);
    ASSERT_EQ(texture->LockRect(0, rect, 0), kOk);
    EXPECT_EQ(rect.pitch, 16u);
    EXPECT_EQ(texture->LockRect(0, rect, 0), kGfxInvalidCall);
    EXPECT_EQ(texture->UnlockRect(0), kOk);
    texture->Release();
}
