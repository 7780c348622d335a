#include "tests/interface/InterfaceFixture.h"

#include "Render/PRenderObject.h"
#include "interface/PEditBox.h"

namespace
{
using EditBoxTest = InterfaceTest;

// The glyph quads a text object shows.
int32_t QuadCount(const CPTextEntry& entry)
{
    return entry.object.As<CPGameObject>()->GetDrawable().As<CPRenderObject>()->GetVertexCount() /
           4;
}
} // namespace

TEST_F(EditBoxTest, FieldsTakeCutAndShowTheirText)
{
    CPInterfaceWriter writer = Writer();
    writer.AddTextField("name1", 100, 200, "small", 4);
    CPInterface* screen = Load(writer.GetText());
    CPEditBox* box = screen->FindEditBox("name1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QuadCount(box->GetEntry()), 1) << "the caret alone";

    struct Step
    {
        int32_t code;
        bool redrawn;
        const char* text;
    } steps[] = {
        {353, true, "A"}, // 353 is "a" in its low byte, typed upper-case
        {'7', true, "A7"},   {' ', true, "A7 "},      {168, false, "A7 "},     {184, false, "A7 "},
        {'!', false, "A7 "}, {0xE0, true, "A7 \xE0"}, {'z', false, "A7 \xE0"}, // full
        {8, true, "A7 "},    {8, true, "A7"},         {8, true, "A"},          {8, true, ""},
        {8, true, ""},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.code);
        EXPECT_EQ(box->ProcessKey(step.code), step.redrawn);
        EXPECT_EQ(box->GetText(), step.text);
        EXPECT_EQ(QuadCount(box->GetEntry()), int32_t(box->GetText().size() + 1));
    }

    box->SetText("Bobby");
    EXPECT_EQ(box->GetText(), "Bobb");
    box->SetText("Al");
    EXPECT_EQ(box->GetText(), "Al");
    EXPECT_EQ(QuadCount(box->GetEntry()), 3);
}

TEST_F(EditBoxTest, ANegativeLimitHoldsNothing)
{
    CPInterfaceWriter writer = Writer();
    writer.AddTextField("f", 0, 0, "small", -3);
    CPEditBox* box = Load(writer.GetText())->FindEditBox("f");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLimit(), -3);
    box->SetText("abc");
    EXPECT_EQ(box->GetText(), "");
    EXPECT_FALSE(box->ProcessKey('a'));
}
