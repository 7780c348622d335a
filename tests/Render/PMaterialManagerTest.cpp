/*
 * Checks that the material manager answers equal requests with one shared material, and that a
 * different type, effect description or ordered texture list gives a separate one.
 */
#include "RenderFixture.h"

#include "Render/PMaterial.h"

namespace
{

class MaterialManagerTest : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Write("Data/Effects/lit.fx", "texture tex0; technique T { pass P {} }");
        CopyFixture("images/rgba5x3.png", "Data/Textures/a.png");
        CopyFixture("images/rgb3x3.tga", "Data/Textures/b.tga");
    }

    // Hands back a raw pointer, so a test can tell by address whether two requests were served by
    // the same object.
    CPMaterial* Get(int32_t type, const std::string& effect, const std::vector<std::string>& list)
    {
        return materials->GetMaterial(type, effect, list).As<CPMaterial>();
    }
};

} // namespace

TEST_F(MaterialManagerTest, SharedByTypeEffectAndBlock)
{
    CPMaterial* level = Get(17, "lit.fx", {"a.png", "b.tga"});
    const struct
    {
        int32_t type;
        const char* effect;
        std::vector<std::string> textures;
        bool same;
        const char* what;
    } cases[] = {
        {17, "lit.fx", {"a.png", "b.tga"}, true, "equal request"},
        {120, "lit.fx", {"a.png", "b.tga"}, false, "another type"},
        {17, "lit.fx,shared", {"a.png", "b.tga"}, false, "another effect description"},
        {17, "lit.fx", {"b.tga", "a.png"}, false, "textures in another order"},
        {17, "lit.fx", {"a.png"}, false, "fewer textures"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.type, c.effect, c.textures) == level, c.same) << c.what;
    // The first request and the four differing ones make five entries; the equal request must not
    // add a sixth.
    EXPECT_EQ(materials->GetMaterials().size(), 5u);

    EXPECT_EQ(level->GetType(), 17);
    EXPECT_EQ(level->GetEffect(), effects->FindEffect("lit.fx"));
    ASSERT_EQ(level->GetTextureBlock()->GetCount(), 2);
    EXPECT_EQ(level->GetTextureBlock()->GetTexture(1), textures->FindTexture("b.tga"));
    EXPECT_EQ(level->GetRender(), render.get());
    EXPECT_EQ(level->GetTypeName(), "CPMaterial - lit.fx");
    EXPECT_FALSE(level->queued);

    // No file was written for this effect, but the request still gives a material with an empty
    // texture block, and repeating it finds that material again.
    CPMaterial* bare = Get(200, "missing.fx", {});
    EXPECT_EQ(bare->GetTextureBlock()->GetCount(), 0);
    EXPECT_EQ(Get(200, "missing.fx", {}), bare);
}
