/*
 * Checks what an interface text turns into when loaded: elements, texts, cursor, light, material
 * and quads, for damaged input too. A text starts with three lines, the owner, the texture with
 * its size and the light; then come keywords, followed by the lines of their element. Problems met
 * while loading collect in faults, so a test can tell a reported problem from one passed over in
 * silence. Window positions come back 0.5 below the file's and text positions 0.5 above, which
 * explains the fractions expected below.
 */
#include "tests/interface/InterfaceFixture.h"

#include "Render/PIVBlock.h"
#include "Render/PMaterial.h"
#include "Render/PRenderObject.h"
#include "interface/PButton.h"
#include "interface/PEditBox.h"
#include "interface/PWindow.h"

#include <algorithm>

namespace
{
using InterfaceFileTest = InterfaceTest;

// Here v picks the texture row to cut from, so a button's three looks can be stacked, as in rows
// 0, 32 and 64 for "play".
CPInterfaceRect Rect(const std::string& name, float x, float y, float w, float h, float v = 0,
                     const std::string& visible = {}, const std::string& placement = {})
{
    return {name, x, y, w, h, 0, v, w, h, visible, placement};
}

const CPRenderObject& QuadsOf(const CPRef& object)
{
    // Both casts are dereferenced unchecked, so pass only a game object whose drawable is a render
    // object.
    return *object.As<CPGameObject>()->GetDrawable().As<CPRenderObject>();
}

// Keeps list order and duplicates, so comparing the result checks order and count as well as
// names. The elements must be windows.
std::vector<std::string> ElementNames(const std::vector<CPRef>& elements)
{
    std::vector<std::string> names;
    for (const CPRef& element : elements)
        names.push_back(element.As<CPWindow>()->GetName());
    return names;
}
} // namespace

TEST_F(InterfaceFileTest, EveryElementKindLoads)
{
    gameData.texts["key_title"] = "Hi";
    CPInterfaceWriter writer = Writer();
    writer.SetLight({0, 0, 1}, {1, 0.5f, 0.25f});
    writer.AddWindow(Rect("back", 0, 0, 1024, 768));
    writer.AddRawLine("// a comment line is no line at all");
    writer.AddRawLine("WINDOW"); // keywords in any case
    writer.AddRawLine("hidden 10,10,8,8,0,0,8,8,false");
    writer.AddButton(Rect("play", 100, 50, 64, 32), Rect("play_over", 0, 0, 64, 32, 32),
                     Rect("play_down", 0, 0, 64, 32, 64));
    writer.AddRawLine("sparkle");
    writer.AddTextField("name1", 100, 200, "small", 12, "lu", "Bob");
    writer.AddStaticText("title", "small", 512, 20, "key_title", "cu");
    writer.AddWindow(Rect("cursor", 500, 500, 32, 16, 128));
    // Case matters in this name: "cursor" becomes the mouse cursor and stays out of the element
    // list, while "Cursor" is an ordinary window in it.
    writer.AddWindow(Rect("Cursor", 0, 0, 4, 4));
    CPInterface* screen = Load(writer.GetText(), "menu", 3);

    EXPECT_EQ(screen->GetName(), "menu");
    EXPECT_EQ(screen->GetTypeName(), "CPInterface - menu");
    EXPECT_EQ(screen->GetByteSize(), 1052);
    EXPECT_EQ(screen->GetCommandReceiver().Get(), &owner);
    EXPECT_EQ(ElementNames(screen->GetElements()),
              (std::vector<std::string>{"back", "hidden", "play", "Cursor"}));
    EXPECT_EQ(ElementNames(screen->GetButtons()), (std::vector<std::string>{"play"}));
    EXPECT_NE(dynamic_cast<CPButton*>(screen->FindWindow("play")), nullptr);
    EXPECT_EQ(screen->FindWindow("play_over"), nullptr);
    EXPECT_FALSE(screen->FindWindow("hidden")->IsVisible());
    EXPECT_TRUE(faults.empty()) << faults.front();

    const auto* material = screen->GetRenderObject()->GetMaterial().As<CPMaterial>();
    ASSERT_NE(material, nullptr);
    // The 3 given to Load comes back as 200 + 3; the cursor's material further down has 205, two
    // above it.
    EXPECT_EQ(material->GetType(), 203);
    EXPECT_EQ(effects->GetCache().count("interface.fx"), 1u);
    EXPECT_TRUE(screen->HasLight());
    EXPECT_EQ(screen->GetLight().type, plat::LightType::Directional);
    EXPECT_EQ(screen->GetLight().range, 10000.0f);
    // One colour, {1, 0.5, 0.25}, fills both diffuse and specular, and the diffuse alpha stays 0.
    EXPECT_EQ(screen->GetLight().diffuse.g, 0.5f);
    EXPECT_EQ(screen->GetLight().specular.b, 0.25f);
    EXPECT_EQ(screen->GetLight().diffuse.a, 0.0f);

    // Texts: the field keeps its initial text behind the caret; the static text shows the
    // game data's text under its key.
    CPEditBox* field = screen->FindEditBox("name1");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetText(), "Bob");
    EXPECT_EQ(field->GetLimit(), 12);
    const CPTextEntry* fieldEntry = screen->FindText("name1");
    ASSERT_NE(fieldEntry, nullptr);
    EXPECT_EQ(fieldEntry->object.Get(), field->GetEntry().object.Get());
    EXPECT_FLOAT_EQ(fieldEntry->x, 100.5f);
    EXPECT_FLOAT_EQ(fieldEntry->y, 200.5f);
    EXPECT_EQ(fieldEntry->font, "small");
    EXPECT_EQ(fieldEntry->text, "");
    // "Bob" and the caret make four quads of 4 vertices, 16 in all. The title's "Hi" makes two
    // quads, 8 vertices.
    EXPECT_EQ(QuadsOf(fieldEntry->object).GetVertexCount(), 16);
    const CPTextEntry* title = screen->FindText("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QuadsOf(title->object).GetVertexCount(), 8);
    EXPECT_FLOAT_EQ(QuadsOf(title->object).GetSourceVertices()[0].position.x, 512.5f);

    // Children: the two text objects, then the cursor, drawn with the interface; they are
    // only in its list: the interface is not their parent.
    const std::vector<CPRef>& children = screen->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    for (const CPRef& child : children)
        EXPECT_EQ(child.As<CPGameObject>()->GetParentPointer(), nullptr);
    EXPECT_EQ(children[0].Get(), fieldEntry->object.Get());
    EXPECT_EQ(children[1].Get(), title->object.Get());
    CPGameObject* cursor = screen->GetCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(children[2].Get(), cursor);
    EXPECT_EQ(screen->FindCursor("cursor"), cursor);
    EXPECT_EQ(cursor->GetName(), "cursor");
    const CPRenderObject& arrow = QuadsOf(cursor);
    ASSERT_EQ(arrow.GetVertexCount(), 4);
    EXPECT_EQ(arrow.GetSourceVertices()[2].position.x, 32.0f) << "the size, not the place";
    EXPECT_EQ(arrow.GetMaterial().As<CPMaterial>()->GetType(), 205);
    ASSERT_EQ(cursor->GetCollisionBoxes().size(), 1u);

    // One quad per visible element at its position, the hidden one left out.
    const CPRenderObject& quads = *screen->GetRenderObject();
    ASSERT_EQ(quads.GetVertexCount(), 12);
    // The two triangles of a quad share its corners 0 and 2, and the numbers grow by 4 from one
    // quad to the next.
    EXPECT_EQ(quads.GetIndices(),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    // Vertex 4 opens the quad of "play", so x is 100 - 0.5. Vertex 6 is the opposite corner, so y
    // is 50 + 32 - 0.5 = 81.5.
    EXPECT_FLOAT_EQ(quads.GetSourceVertices()[4].position.x, 99.5f);
    EXPECT_FLOAT_EQ(quads.GetSourceVertices()[6].position.y, 81.5f);
    EXPECT_EQ(quads.GetWorldVertices().size(), 12u);
}

TEST_F(InterfaceFileTest, TheLightLineChoosesLightAndEffect)
{
    // After the first field come the switch, the direction, the colour and an optional word. "on"
    // and "smooth" must match in lower case, unlike the element keywords: "On" gives no light and
    // "Smooth" keeps interface.fx. An empty line means no light and the default effect, so the
    // interface still gets a material.
    const struct
    {
        const char* line;
        bool light;
        const char* effect;
    } cases[] = {
        {"x,on,0,0,1,1,1,1", true, "interface.fx"},
        {"x,off,0,0,1,1,1,1,smooth", false, "interface2.fx"},
        {"x,on,0,0,1,1,1,1,Smooth", true, "interface.fx"},
        {"x,On,0,0,1,1,1,1", false, "interface.fx"},
        {"", false, "interface.fx"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        CPInterface* screen = Load(std::string("menu_owner\nui.tga,256,256\n") + c.line + "\n");
        EXPECT_EQ(screen->HasLight(), c.light);
        if (c.light)
        {
            EXPECT_EQ(screen->GetLight().direction.z, 1.0f);
            EXPECT_EQ(screen->GetLight().diffuse.r, 1.0f);
        }
        const CPMaterial* material = screen->GetRenderObject()->GetMaterial().As<CPMaterial>();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetEffect(), effects->FindEffect(c.effect));
    }
}

TEST_F(InterfaceFileTest, RenderQueuesTheLightWhileThereIsRoom)
{
    CPInterfaceWriter writer = Writer();
    writer.SetLight({0, 0, 1}, {1, 1, 1});
    writer.AddWindow(Rect("back", 0, 0, 64, 64));
    writer.AddStaticText("title", "small", 0, 0, "key");
    CPInterface* screen = Load(writer.GetText());
    screen->Render();
    EXPECT_EQ(render->GetLightCount(), 1);
    // One light is queued already, so the loop starts at 1 and adds kMaxLights - 1 to fill the
    // queue. The second Render must then leave out its light and still draw.
    for (int i = 1; i < CPRender::kMaxLights; ++i)
        render->AddLight(plat::Light{});
    screen->Render();
    EXPECT_EQ(render->GetLightCount(), CPRender::kMaxLights);

    // The quads and the (empty) text reach the frame's batches, the interface's first; it was
    // handed over twice this frame.
    ASSERT_EQ(list->GetFrameBatches().size(), 2u);
    EXPECT_EQ(list->GetFrameBatches()[0].material,
              screen->GetRenderObject()->GetMaterial().As<CPMaterial>());
    // One quad of 4 vertices, handed over by two Render calls with no ClearFrame between them,
    // gives 8.
    EXPECT_EQ(list->FindFrameBatch(list->GetFrameBatches()[0].material)->GetDynamicVertexCount(),
              8);
}

TEST_F(InterfaceFileTest, TextLinesReadTheirOwnFieldOrders)
{
    gameData.texts["key_title"] = "Hi";
    // The smaller screen shows which positions scale: the static title goes from 512 to 512 * 800
    // / 1024 = 400, plus 0.5, while the fields at 100, 200 stay at 100.5, 200.5.
    cfg::screenWidth = 800;
    cfg::screenHeight = 600;
    CPInterfaceWriter writer = Writer();
    writer.AddTextField("a", 100, 200, "small", 12, "Bob");    // no anchor: Bob is the anchor
    writer.AddTextField("b", 100, 200, "small", 12, "", "Al"); // an empty anchor
    writer.AddRawLine("textedit");
    writer.AddRawLine("c 1,2"); // no font, no limit
    writer.AddStaticText("title", "small", 512, 20, "key_title", "cu");
    writer.AddStaticText("title", "small", 0, 0, "key_title");
    writer.AddStaticText("none", "small", 0, 0, "missing_key");
    CPInterface* screen = Load(writer.GetText());

    const struct
    {
        const char* name;
        float x, y;
        const char* text;
        int32_t limit;
    } fields[] = {
        {"a", 100.5f, 200.5f, "", 12}, {"b", 100.5f, 200.5f, "Al", 12}, {"c", 1.5f, 2.5f, "", 0}};
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.name);
        CPEditBox* box = screen->FindEditBox(f.name);
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->GetEntry().x, f.x);
        EXPECT_FLOAT_EQ(box->GetEntry().y, f.y);
        EXPECT_EQ(box->GetText(), f.text);
        EXPECT_EQ(box->GetLimit(), f.limit);
    }
    // The second text of a name takes the entry; both objects stay and draw.
    EXPECT_FLOAT_EQ(screen->FindText("title")->x, 0.5f);
    // Three fields and three static texts, in file order, so index 3 is the first "title" and
    // index 5 is "none".
    EXPECT_EQ(screen->GetChildren().size(), 6u);
    EXPECT_FLOAT_EQ(QuadsOf(screen->GetChildren()[3]).GetSourceVertices()[0].position.x, 400.5f);
    EXPECT_EQ(QuadsOf(screen->GetChildren()[5]).GetVertexCount(), 0);
    // The test never adds this key: looking up an unknown key during the load puts it in the game
    // data's texts.
    EXPECT_EQ(gameData.texts.count("missing_key"), 1u);
    // "c" names a font nobody registered: reported, drawn with nothing.
    EXPECT_EQ(QuadsOf(screen->FindText("c")->object).GetVertexCount(), 0);
    // The one fault is the font of "c"; the unknown text key is not reported.
    EXPECT_EQ(faults.size(), 1u);
}

TEST_F(InterfaceFileTest, InterfacesListInConstructionOrder)
{
    CPInterface* first = Load(Writer().GetText(), "a");
    CPInterface* second = Load(Writer().GetText(), "b");
    EXPECT_EQ(InterfaceList(), (std::vector<CPInterface*>{first, second}));
    // Deleting takes the interface off the list, so the list keeps no dangling pointer to it.
    delete first;
    EXPECT_EQ(InterfaceList(), (std::vector<CPInterface*>{second}));
    EXPECT_EQ(CPInterface::FilePath("shop"), "Data\\Interface\\shop1024.int");
}

TEST_F(InterfaceFileTest, BadFilesLoadWhatTheyCan)
{
    CPInterfaceWriter good = Writer();
    good.AddWindow(Rect("back", 0, 0, 64, 64));
    const std::string goodText = good.GetText();
    // A keyword counts only when alone on its line: "window 5" and "w2" are skipped and reading
    // resumes at the next "window". A button without its look lines, or a keyword with no line
    // after it, still makes an element, the latter with an empty name. The binary text passes its
    // length of 22 because it holds a zero byte, where a plain C string would end.
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> elements;
        bool faulted;
    } cases[] = {
        {"empty", "", {}, true},
        {"owner only", "nobody\n", {}, true},
        {"unknown owner", "nobody\nui.tga,256,256\nx,off\n", {}, false},
        {"no texture size", "menu_owner\nui.tga\nx,off\nwindow\nw 0,0,8,8,0,0,8,8\n", {"w"}, true},
        {"missing texture", "menu_owner\ngone.tga,64,64\nx,off\nwindow\nw 0,0,8,8\n", {"w"}, true},
        {"unknown kinds",
         goodText + "slider\nw2 0,0,8,8\nwindow 5\nwindow\nw3 0,0,8,8\n",
         {"back", "w3"},
         false},
        {"button cut short", goodText + "button\nb 0,0,8,8\n", {"back", "b"}, false},
        {"keyword at the end", goodText + "window\n", {"back", ""}, false},
        {"binary", std::string("menu_owner\n\0\xff\n\x01window\n", 22), {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        faults.clear();
        CPInterface* screen = Load(c.text);
        EXPECT_EQ(ElementNames(screen->GetElements()), c.elements);
        EXPECT_EQ(screen->GetRenderObject()->GetVertexCount(), int32_t(c.elements.size() * 4));
        EXPECT_EQ(!faults.empty(), c.faulted);
    }

    // A missing file and a name that leaves the folder: nothing loads, the fault is told.
    for (const char* name : {"absent", "..\\..\\etc\\menu", "sub/menu"})
    {
        SCOPED_TRACE(name);
        faults.clear();
        // Loaded by hand, since the fixture's Load takes a text to read and here there must be
        // none.
        auto* screen = new CPInterface();
        screen->Load(name, 0);
        EXPECT_TRUE(screen->GetElements().empty());
        EXPECT_FALSE(screen->GetRenderObject()->GetMaterial().IsValid());
        EXPECT_EQ(faults.size(), 1u);
    }
}

// The owner is stored as the dispatcher finds it: an unknown owner on a later load leaves
// the interface without one, and the interface and its texts stay static all along.
TEST_F(InterfaceFileTest, TheOwnerIsStoredAsFoundLeavingTheStaticFlags)
{
    gameData.texts["key_title"] = "Hi";
    CPInterfaceWriter writer = Writer();
    writer.AddStaticText("title", "small", 512, 20, "key_title", "cu");
    CPInterface* screen = Load(writer.GetText());
    EXPECT_EQ(screen->GetCommandReceiver().Get(), &owner);
    ASSERT_EQ(screen->GetChildren().size(), 1u);
    const CPGameObject* text = screen->GetChildren().front().As<CPGameObject>();
    EXPECT_TRUE(screen->IsStatic());
    EXPECT_TRUE(text->IsStatic());

    Write("Data/Interface/menu1024.int", "nobody\nui.tga,256,256\nx,off\n");
    screen->Load("menu", 0);
    // The second load replaces the receiver even when it finds no owner, so the first one is not
    // kept.
    EXPECT_EQ(screen->GetCommandReceiver().Get(), nullptr);
    EXPECT_TRUE(screen->IsStatic());
    // The pointer was taken before the second load, so this relies on a load keeping the texts
    // already there.
    EXPECT_TRUE(text->IsStatic());
}

TEST_F(InterfaceFileTest, ASecondLoadAddsToTheFirst)
{
    CPInterfaceWriter writer = Writer();
    writer.AddWindow(Rect("back", 0, 0, 64, 64));
    CPInterface* screen = Load(writer.GetText());
    // Reads the same file into the same interface. Nothing is cleared first, so "back" is listed
    // twice and the quads grow from 4 to 8 vertices.
    screen->Load("menu", 0);
    EXPECT_EQ(ElementNames(screen->GetElements()), (std::vector<std::string>{"back", "back"}));
    EXPECT_EQ(screen->GetRenderObject()->GetVertexCount(), 8);
}
