#include "platform/gfx/ImageInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream in(std::string(BRELOCK_FIXTURES) + "/render/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first scan's first component names its DC and AC tables in this byte.
constexpr size_t kFirstScanTables = 272;
} // namespace

// The decoder never clears its Huffman tables: a scan naming one that no table segment
// defined would decode leftover memory, so such files are refused before decoding.
TEST(ImageInfoJpegTest, ScanNamingAnUndefinedTableIsInvalid)
{
    std::vector<uint8_t> file = ReadFixture("rgb6x4.jpg");
    ASSERT_GT(file.size(), kFirstScanTables);
    ASSERT_EQ(file[kFirstScanTables], 0x00);
    plat::ImageInfo info;
    ASSERT_EQ(plat::ReadImageInfo(file.data(), file.size(), info), plat::kOk);

    const struct
    {
        const char* name;
        uint8_t tables;
    } cases[] = {
        {"DC table 2, never defined", 0x20},
        {"AC table 3, never defined", 0x03},
        {"DC table id out of range", 0x40},
    };
    for (const auto& c : cases)
    {
        file[kFirstScanTables] = c.tables;
        EXPECT_EQ(plat::ReadImageInfo(file.data(), file.size(), info), plat::kGfxInvalidData)
            << c.name;
    }
}
