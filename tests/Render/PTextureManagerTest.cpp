/*
 * Checks how textures are loaded, shared and forgotten. The manager files each record under the
 * description asked for, options included, and files blocks by their ordered list of descriptions.
 * A failed load still gives a record, which falls back to "error.tga". Records and blocks take
 * themselves out of the manager when deleted, and must also cope with the manager having gone
 * first. SetUp copies small images under the names that the tests ask for.
 */
#include "RenderFixture.h"

#include "core/PErrorLog.h"

namespace
{

// A 4 x 4 DXT1 cube map with one level: the header and six 8-byte faces.
std::string CubeDds()
{
    std::string bytes(128 + 48, '\0');
    // Writes the lowest byte first by shifting, so the bytes come out the same on any machine.
    auto put = [&](size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes.replace(0, 4, "DDS ");
    put(4, 124);
    put(8, 0x1007);
    put(12, 4);
    put(16, 4);
    put(76, 32);
    put(80, 0x4);
    put(84, 0x31545844);
    put(112, 0xFE00);
    return bytes;
}

class TextureManagerTest : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        CopyFixture("images/rgba5x3.png", "Data/Textures/a.png");
        CopyFixture("images/rgb3x3.tga", "Data/Textures/b.tga");
        CopyFixture("images/rgb6x4.jpg", "Data/Textures/wall.jpg");
        // The error texture is really a BMP under another name, so its source type tells the tests
        // that the fallback was loaded.
        CopyFixture("images/rgb4x2.bmp", "Data/Textures/error.tga");
        Write("Data/Textures/sky.dds", CubeDds());
    }

    // Hands out a plain pointer, which some tests delete to see whether the manager forgets the
    // record.
    CPTexture* Get(const std::string& description)
    {
        return textures->GetTexture(description).As<CPTexture>();
    }

    CPTextureBlock* Block(const std::vector<std::string>& descriptions)
    {
        return textures->GetTextureBlock(descriptions).As<CPTextureBlock>();
    }
};

} // namespace

TEST_F(TextureManagerTest, LoadsWithOptionsAndTheJpegNamesake)
{
    // Set before the first request, because the level of detail is applied while a texture is
    // loaded.
    cfg::texlod = 2;
    CPTexture* wall = Get("wall.tga"); // only "wall.jpg" exists
    ASSERT_NE(wall->GetTexture(), nullptr);
    EXPECT_EQ(wall->GetTexture()->GetSourceInfo().type, plat::ImageFileType::Jpg);
    // The record keeps the name that was asked for, not that of the file found, so the same
    // request finds it again.
    EXPECT_EQ(wall->GetDescription(), "wall.tga");
    EXPECT_EQ(textures->FindTexture("wall.tga"), wall);
    EXPECT_EQ(wall->GetWidth(), 8); // 6 x 4 rounded up to powers of two
    EXPECT_EQ(wall->GetHeight(), 4);
    CopyFixture("images/rgb6x4.jpg", "Data/Textures/abjpg"); // a short name gains "jpg" whole
    ASSERT_NE(Get("ab")->GetTexture(), nullptr);
    EXPECT_EQ(Get("ab")->GetTexture()->GetSourceInfo().type, plat::ImageFileType::Jpg);

    CPTexture* mipped = Get("a.png");
    CPTexture* single = Get("a.png,nomip");
    EXPECT_NE(mipped, single);
    // 5 x 3 is rounded up to 8 x 4, which gives the levels 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(mipped->GetTexture()->GetLevelCount(), 4u);
    EXPECT_EQ(mipped->GetTexture()->GetLOD(), 2u); // "texlod"
    EXPECT_EQ(single->GetTexture()->GetLevelCount(), 1u);
    EXPECT_EQ(single->GetTexture()->GetLOD(), 0u); // one level: no level of detail to set

    CPTexture* cube = Get("sky.dds,cube");
    EXPECT_TRUE(cube->IsCube());
    EXPECT_EQ(cube->GetTexture(), nullptr);
    ASSERT_NE(cube->GetCubeTexture(), nullptr);
    EXPECT_TRUE(cube->GetCubeTexture()->IsCube());
    EXPECT_EQ(cube->GetCubeTexture()->GetLOD(), 0u); // cubes ignore "texlod"
    EXPECT_EQ(cube->GetWidth(), 4);

    cfg::texlod = -1;
    CPTexture* plain = Get("b.tga");
    // A negative "texlod" leaves the texture at its finest level.
    EXPECT_EQ(plain->GetTexture()->GetLOD(), 0u);
    EXPECT_EQ(plain->GetTypeName(), "CPTexture - b.tga");
}

TEST_F(TextureManagerTest, FailedLoadsFileTheErrorTexture)
{
    Write("Data/Textures/bad.tga", "garbage");
    std::vector<std::string> reports;
    GetErrorLog()->SetSink([&](int32_t, const std::string& text) { reports.push_back(text); });
    CPTexture* bad = Get("bad.tga");
    // The sink refers to the local list of reports, so it is taken out again before that list
    // goes.
    GetErrorLog()->SetSink({});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Render/PTexture"), std::string::npos);
    // The description changes to the fallback's, so it no longer tells which name the record is
    // filed under.
    EXPECT_EQ(bad->GetDescription(), "error.tga");
    ASSERT_NE(bad->GetTexture(), nullptr);
    EXPECT_EQ(bad->GetTexture()->GetSourceInfo().type, plat::ImageFileType::Bmp);

    CPTexture* missing = Get("missing.tga");
    // The failed record stays filed under the name asked for, so the load is not tried a second
    // time.
    EXPECT_EQ(Get("missing.tga"), missing);
    EXPECT_EQ(missing->GetDescription(), "error.tga");

    std::filesystem::remove(root / "Data/Textures/error.tga");
    // With the error texture gone as well there is still a record, just one without any texture,
    // so callers have to check for null.
    CPTexture* nothing = Get("nothing.tga");
    EXPECT_EQ(nothing->GetTexture(), nullptr);
    EXPECT_EQ(nothing->GetCubeTexture(), nullptr);
}

TEST_F(TextureManagerTest, DestroyingAFallbackForgetsOnlyItsOwnEntry)
{
    CPTexture* real = Get("error.tga");
    CPTexture* fallback = Get("missing.tga"); // describes "error.tga" too
    ASSERT_NE(real, fallback);
    // Both records describe "error.tga", so looking for the entry by description would remove the
    // wrong one.
    delete fallback;
    EXPECT_EQ(textures->FindTexture("missing.tga"), nullptr); // no dangling entry
    EXPECT_EQ(textures->FindTexture("error.tga"), real);      // another's entry stays
    EXPECT_EQ(Get("error.tga"), real);
}

TEST_F(TextureManagerTest, BlocksFollowTheOrderOfTheirTextures)
{
    CPTextureBlock* ab = Block({"a.png", "b.tga"});
    EXPECT_EQ(Block({"a.png", "b.tga"}), ab);
    CPTextureBlock* ba = Block({"b.tga", "a.png"});
    EXPECT_NE(ba, ab);
    CPTextureBlock* none = Block({});
    EXPECT_EQ(none->GetCount(), 0);
    EXPECT_EQ(Block({}), none);
    // A list that merely begins like another one is a different block.
    EXPECT_NE(Block({"a.png"}), ab);

    ASSERT_EQ(ab->GetCount(), 2);
    EXPECT_EQ(ab->GetTexture(0), textures->FindTexture("a.png"));
    EXPECT_EQ(ab->GetTexture(1), textures->FindTexture("b.tga"));
    // An index past the end gives null.
    EXPECT_EQ(ab->GetTexture(2), nullptr);

    EXPECT_EQ(textures->GetBlocks().front(), ab);
    delete ba;
    EXPECT_EQ(std::count(textures->GetBlocks().begin(), textures->GetBlocks().end(), ba), 0);
    // Left are the first block, the empty one and the one with "a.png" alone.
    EXPECT_EQ(textures->GetBlocks().size(), 3u);
}

TEST_F(TextureManagerTest, TexturesAndBlocksMayOutliveTheirManager)
{
    CPTextureBlock* block = Block({"a.png"});
    CPTexture* texture = Get("a.png");
    // From here on GetTextureManager returns null, and the destructors below have to manage
    // without it.
    textures.reset();
    EXPECT_EQ(GetTextureManager(), nullptr);
    delete block;
    delete texture;
    textures = std::make_unique<CPTextureManager>();
}

TEST_F(TextureManagerTest, AnAdoptedVideoTextureIsNotReleasedByTheRecord)
{
    CPTexture* record = Get("video");
    // The test holds this texture itself and releases it at the end, as the record never does.
    plat::Texture* frame = nullptr;
    ASSERT_EQ(
        device.CreateTexture(16, 16, 1, 0, plat::Format::X8R8G8B8, plat::Pool::Managed, &frame),
        plat::kOk);
    // Counted with both the error texture that "video" fell back to and the new frame alive.
    const size_t before = device.LiveResourceCount();
    record->AdoptExternalTexture(frame, "VIDEO");
    EXPECT_EQ(device.LiveResourceCount(), before - 1); // the record's own error texture went
    EXPECT_EQ(record->GetTexture(), frame);
    delete record;
    EXPECT_EQ(device.LiveResourceCount(), before - 1); // the player's texture lives on
    // The entry goes with the record even though adopting the frame gave it another description.
    EXPECT_EQ(textures->FindTexture("video"), nullptr);
    frame->Release();
}
