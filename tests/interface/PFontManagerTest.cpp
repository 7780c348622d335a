/*
 * Builds texts through the font manager and inspects the quads left in the object's render object:
 * corners, indices, texture rectangles and material. Further tests cover unknown fonts, unsuitable
 * objects, the reuse of quads that are still current, the limit on quads and the reading of font
 * files. Fonts come from the fixture's "small" font or from a written fonts.cfg, and reported
 * errors arrive in the fixture's fault list.
 */
#include "tests/interface/InterfaceFixture.h"

#include "Render/PRenderObject.h"
#include "interface/PFontFile.h"
#include "interface/PTextObject.h"

#include <cstring>
#include <functional>

namespace
{
using FontTest = InterfaceTest;

// A text object as interfaces make them.
std::unique_ptr<CPGameObject> TextObject()
{
    // The drawable must sit under kMeshNode: BuildText refuses an object whose render object was
    // set as kSprite.
    auto object = std::make_unique<CPGameObject>("text");
    object->SetDrawable(new CPRenderObject(object.get()), CPGameObject::kMeshNode);
    return object;
}

CPRenderObject* Quads(const CPGameObject& object)
{
    return object.GetDrawable().As<CPRenderObject>();
}

// Whether two text objects draw the same: indices and vertices, byte for byte, and the
// material when there is anything to draw with it.
bool SameQuads(const CPGameObject& a, const CPGameObject& b)
{
    // The comparison is strict: floats are compared as bytes, so 0.0 and -0.0 would count as
    // different. The material is left out when there are no vertices, as after a text in a missing
    // font.
    const CPRenderObject& p = *Quads(a);
    const CPRenderObject& q = *Quads(b);
    // Empty vectors may hold no buffer at all, and memcmp must not be handed a null pointer.
    const auto sameVertices = [](const std::vector<CPVertex>& u, const std::vector<CPVertex>& v)
    {
        // The sizes are compared first, so memcmp never reads past the shorter vector.
        return u.size() == v.size() &&
               (u.empty() || std::memcmp(u.data(), v.data(), u.size() * sizeof(CPVertex)) == 0);
    };
    const bool drawn = p.GetVertexCount() > 0;
    return (!drawn || p.GetMaterial().Get() == q.GetMaterial().Get()) &&
           p.GetIndices() == q.GetIndices() &&
           sameVertices(p.GetSourceVertices(), q.GetSourceVertices()) &&
           sameVertices(p.GetWorldVertices(), q.GetWorldVertices());
}
} // namespace

// The pen moves by the glyph's width less two pixels, so after "A" at 10 the next quad starts at
// 10 + 12 - 2 = 20. "^" makes no quad; it returns the pen to the left edge and goes down one line
// height, from 20 to 36, and twice in "^^A" to 52.
TEST_F(FontTest, TextsBecomeOneQuadPerCharacter)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<float, float>> corners; // top left of each quad
    } cases[] = {
        {"", {}},
        {"A^B", {{10, 20}, {10, 36}}},
        {"AB", {{10, 20}, {20, 20}}},
        {"A^", {{10, 20}}},
        {"^^A", {{10, 52}}},
        // Character 200 is missing from the font: an empty quad that steps back two pixels.
        {"A\xC8"
         "B",
         {{10, 20}, {20, 20}, {18, 20}}},
    };
    // One object serves all cases, so each build must replace the quads of the one before, down to
    // none for a text that is empty.
    const std::unique_ptr<CPGameObject> object = TextObject();
    const CPMaterial* fontMaterial = fonts->FindFont("small")->material.As<CPMaterial>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const CPRef answer = fonts->BuildText(object.get(), 10.0f, 20.0f, "small", c.text);
        ASSERT_EQ(answer.Get(), Quads(*object));
        const CPRenderObject& quads = *Quads(*object);
        EXPECT_EQ(quads.GetMaterial().Get(), fontMaterial);
        ASSERT_EQ(quads.GetVertexCount(), int32_t(c.corners.size() * 4));
        ASSERT_EQ(quads.GetIndexCount(), int32_t(c.corners.size() * 6));
        EXPECT_EQ(quads.GetWorldVertices().size(), quads.GetSourceVertices().size());
        for (size_t n = 0; n < c.corners.size(); ++n)
        {
            // Four vertices per quad: 0 is the top left corner, 1 the top right and 2 the bottom
            // right.
            const CPVertex* v = &quads.GetSourceVertices()[n * 4];
            const float w = v[1].position.x - v[0].position.x;
            EXPECT_FLOAT_EQ(v[0].position.x, c.corners[n].first) << n;
            EXPECT_FLOAT_EQ(v[0].position.y, c.corners[n].second) << n;
            EXPECT_FLOAT_EQ(v[2].position.y - v[0].position.y, kLineHeight);
            // Zero is the width of the missing character 200, which still gets its four vertices.
            EXPECT_TRUE(w == kGlyphWidth || w == 0.0f);
            // Indices count from the start of the whole vertex list, so the second quad's are the
            // pattern plus 4.
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ(quads.GetIndices()[n * 6 + i], n * 4 + kQuadIndices[i]);
        }
    }
    // The glyph's texture rectangle: "A" is code 65, cell (1, 4) of the 16 by 16 grid.
    fonts->BuildText(object.get(), 0, 0, "small", "A");
    // Column 1 gives u from 1/16 = 0.0625 to 2/16 = 0.125; row 4 gives v from 4/16 = 0.25 to 5/16
    // = 0.3125.
    const CPVertex* a = Quads(*object)->GetSourceVertices().data();
    EXPECT_FLOAT_EQ(a[0].uv0.x, 0.0625f);
    EXPECT_FLOAT_EQ(a[0].uv0.y, 0.25f);
    EXPECT_FLOAT_EQ(a[2].uv0.x, 0.125f);
    EXPECT_FLOAT_EQ(a[2].uv0.y, 0.3125f);
}

TEST_F(FontTest, UnknownFontsAndForeignObjectsDrawNothing)
{
    const std::unique_ptr<CPGameObject> object = TextObject();
    // Fills the object first, so that the zero counts below show that old quads are removed.
    fonts->BuildText(object.get(), 0, 0, "small", "AB");
    // The second round shows that a font already reported as missing still empties the object but
    // adds no second fault.
    for (int i = 0; i < 2; ++i)
    {
        const CPRef answer = fonts->BuildText(object.get(), 0, 0, "huge", "AB");
        EXPECT_EQ(answer.Get(), Quads(*object));
        EXPECT_EQ(Quads(*object)->GetVertexCount(), 0);
        EXPECT_EQ(Quads(*object)->GetIndexCount(), 0);
    }
    ASSERT_EQ(faults.size(), 1u) << "reported once";
    EXPECT_NE(faults[0].find("\"huge\""), std::string::npos);

    // An object without a drawable, one with its render object in another role and an empty
    // reference all get an invalid answer. The sprite's render object is also left without
    // vertices.
    CPGameObject group("group");
    EXPECT_FALSE(fonts->BuildText(&group, 0, 0, "small", "A").IsValid());
    auto other = std::make_unique<CPGameObject>("sprite");
    other->SetDrawable(new CPRenderObject(other.get()), CPGameObject::kSprite);
    EXPECT_FALSE(fonts->BuildText(other.get(), 0, 0, "small", "A").IsValid());
    EXPECT_EQ(Quads(*other)->GetVertexCount(), 0);
    EXPECT_FALSE(fonts->BuildText(CPRef(), 0, 0, "small", "A").IsValid());
}

// A text object keeps its quads when asked for what it already shows, and is drawn again when
// the text, the place, the font or the fonts themselves changed since.
TEST_F(FontTest, TextObjectsAreDrawnAgainOnlyWhenSomethingChanged)
{
    const auto made = std::make_unique<CPTextObject>();
    CPTextObject& shown = *made;
    // Every width becomes 30 instead of 12, so quads kept from the old font would differ from
    // fresh ones.
    const auto wideFont = [this]
    {
        std::unique_ptr<CPFont> font = SmallFont();
        font->widths.fill(30.0f);
        return font;
    };
    // The steps run in order on the same text object, each changing one thing against the step
    // before. The pairs of sixteen and seventeen characters differ only in their last character,
    // so neither equal length nor an equal beginning may pass for an unchanged text.
    const struct
    {
        const char* step;
        std::function<void()> before;
        float x, y;
        const char* font;
        const char* text;
    } steps[] = {
        {"first", [] {}, 0, 0, "small", "AB"},
        {"the same again", [] {}, 0, 0, "small", "AB"},
        {"moved across", [] {}, 5, 0, "small", "AB"},
        {"moved down", [] {}, 5, 7, "small", "AB"},
        {"in a missing font", [] {}, 5, 7, "huge", "AB"},
        {"back in its font", [] {}, 5, 7, "small", "AB"},
        {"another text", [] {}, 5, 7, "small", "AC"},
        {"sixteen characters", [] {}, 5, 7, "small", "ABCDEFGHIJKLMNOP"},
        {"the last of sixteen changed", [] {}, 5, 7, "small", "ABCDEFGHIJKLMNOQ"},
        {"seventeen characters", [] {}, 5, 7, "small", "ABCDEFGHIJKLMNOPQ"},
        {"the last of seventeen changed", [] {}, 5, 7, "small", "ABCDEFGHIJKLMNOPR"},
        {"back to a short text", [] {}, 5, 7, "small", "AC"},
        {"its font replaced", [&] { fonts->AddFont("small", wideFont()); }, 5, 7, "small", "AC"},
        {"another font manager",
         [&]
         {
             // Place, font name and text stay as in the step before, but the object still shows
             // quads 30 pixels wide while the new manager's font is 12 wide.
             fonts.reset();
             fonts = std::make_unique<CPFontManager>();
             fonts->AddFont("small", SmallFont());
         },
         5, 7, "small", "AC"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        step.before();
        fonts->BuildText(&shown, step.x, step.y, step.font, step.text);
        // A new object has nothing to reuse, so its quads are the reference for what the reused
        // object should show.
        const std::unique_ptr<CPGameObject> fresh = TextObject();
        fonts->BuildText(fresh.get(), step.x, step.y, step.font, step.text);
        EXPECT_TRUE(SameQuads(shown, *fresh));
    }
    // The same call again answers the text object's quads without building them.
    CPVertex& first = Quads(shown)->GetSourceVertices().front();
    // The moved corner is a marker: a rebuild would write 5 over it. The call below has to repeat
    // the last step's place, font and text exactly, or it would rebuild.
    first.position.x = -100.0f;
    EXPECT_EQ(fonts->BuildText(&shown, 5, 7, "small", "AC").Get(), Quads(shown));
    EXPECT_EQ(first.position.x, -100.0f);
}

TEST_F(FontTest, ATextPastTheIndexRangeStopsAtItsLastQuad)
{
    const std::unique_ptr<CPGameObject> object = TextObject();
    // Ten characters more than fit; they are dropped while the quads before them stay whole. The
    // last index then names the last vertex that can be indexed.
    const std::string text(CPFontManager::kMaxGlyphQuads + 10, 'x');
    fonts->BuildText(object.get(), 0, 0, "small", text);
    EXPECT_EQ(size_t(Quads(*object)->GetVertexCount()), CPFontManager::kMaxGlyphQuads * 4);
    EXPECT_EQ(Quads(*object)->GetIndices().back(), kMaxIndexedVertices - 1);
}

TEST_F(FontTest, FontFilesDescribeGlyphGrids)
{
    // The "[big]" section also holds a character code beyond the 256 glyphs and a line that is no
    // setting; neither keeps the font from loading. "[plain]" has a size that yields no cells.
    const std::string text = "// fonts\n"
                             "[big]\n"
                             "texture=ui.tga\n"
                             "size=64,32\n"
                             "cell=16,16\n"
                             "first=65\n"
                             "count=5\n"
                             "height=32\n"
                             "char=66,8\n"
                             "char=300,8\n"
                             "bogus line\n"
                             "[plain]\n"
                             "size=-5,x\n"
                             "cell=16,16\n";
    Write("Data/Interface/fonts.cfg", text);
    // The answer is the number of fonts read; a file that is missing gives 0, as the end of the
    // test shows.
    EXPECT_EQ(fonts->LoadFonts(CPFontManager::kFontsFile), 2);
    const CPFont* big = fonts->FindFont("big");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->material.IsValid());
    EXPECT_FLOAT_EQ(big->lineHeight, 32.0f);
    // Four cells in a row, two rows: codes 65 to 69 fill five of the eight.
    EXPECT_FLOAT_EQ(big->widths[65], 32.0f); // the cell at the line height's scale
    // The char line replaces the 32 pixels that the cell would give: 16 wide at a scale of 32 / 16
    // = 2.
    EXPECT_FLOAT_EQ(big->widths[66], 8.0f);
    EXPECT_FLOAT_EQ(big->widths[69], 32.0f);
    // Codes 70 and 64 lie just outside the range of 65 to 69, so they have no width.
    EXPECT_FLOAT_EQ(big->widths[70], 0.0f);
    EXPECT_FLOAT_EQ(big->widths[64], 0.0f);
    // Index 4 in rows of four is column 0 of row 1: top is 16 / 32 = 0.5 and right is 16 / 64 =
    // 0.25.
    const CPTexRect& e = big->glyphs[69]; // the fifth cell: first of the second row
    EXPECT_FLOAT_EQ(e.left, 0.0f);
    EXPECT_FLOAT_EQ(e.top, 0.5f);
    EXPECT_FLOAT_EQ(e.right, 0.25f);
    EXPECT_FLOAT_EQ(e.bottom, 1.0f);
    // "B" is 8 pixels wide at half the cell's scale: the left quarter of its cell.
    EXPECT_FLOAT_EQ(big->glyphs[66].left, 0.25f);
    // 8 pixels at scale 2 are 4 texels, so the right edge is (16 + 4) / 64 = 0.3125.
    EXPECT_FLOAT_EQ(big->glyphs[66].right, 0.3125f);

    // The font can still be found by name, but all its characters have zero width.
    const CPFont* plain = fonts->FindFont("plain");
    ASSERT_NE(plain, nullptr);
    for (float width : plain->widths)
        ASSERT_EQ(width, 0.0f);
    EXPECT_EQ(fonts->LoadFonts("Data\\Interface\\none.cfg"), 0);
}
