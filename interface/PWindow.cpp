/*
 * Keeps a rectangle's quad, its hit rectangle and its parent's view of both in step. Assign and
 * Load turn a record or a text line into a position, a size and texture coordinates, then go
 * through SetQuad, which stores corners relative to the position. PlacementChanged follows: it
 * recomputes the hit rectangle and tells the parent that hit areas and quads are stale, so code
 * that moves the position or the corners must end with it. Hover and click commands go through the
 * dispatcher and are dropped when there is none.
 */
#include "interface/PWindow.h"

#include "core/PCommandDispatcher.h"
#include "core/PDator.h"
#include "core/PLexer.h"
#include "core/PSettings.h"
#include "interface/PFields.h"
#include "interface/PInterface.h"
#include "interface/PScreenQuad.h"

namespace
{
// Single-precision 1/768, as the layout has always scaled heights.
constexpr float kInverseReferenceHeight = 0.0013020834f;

void SendToInterfaces(std::string_view command, const std::string& name)
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByCategory("interface", command, name);
}
} // namespace

CPWindow::CPWindow(CPInterface* parent) : parent(parent) {}

void CPWindow::SetEnabled(bool flag)
{
    enabled = flag;
    HitAreaChanged();
}

void CPWindow::SetVisible(bool flag)
{
    visible = flag;
    HitAreaChanged();
    QuadChanged();
}

void CPWindow::QuadChanged()
{
    if (parent)
        parent->QuadsChanged();
}

void CPWindow::PlacementChanged()
{
    const std::array<CPVertex, 4>& corners = HitCorners();
    // HitCorners is virtual, so the hit rectangle may be measured from other corners than the
    // drawn ones. Corner 0 gives left and top, corner 1 the right edge, corner 2 the bottom.
    hitRect = {x + corners[0].position.x, y + corners[0].position.y, x + corners[1].position.x,
               y + corners[2].position.y};
    HitAreaChanged();
    QuadChanged();
}

void CPWindow::HitAreaChanged()
{
    if (parent)
        parent->HitAreasChanged();
}

void CPWindow::SetQuad(float w, float h, const CPTexRect& uv)
{
    // The fresh corners are white whatever colour holds, so a tint has to be applied after the
    // size or the texture rectangle is set.
    vertices = MakeScreenQuad(0.0f, 0.0f, w, h, uv);
    indices = kQuadIndices;
    PlacementChanged();
}

bool CPWindow::Assign(const CPWindowRecord& record)
{
    name = record.name;
    // Positions that are read in, here and in Load, are shifted by half a pixel; SetPosition takes
    // its values as they are.
    x = record.x - 0.5f;
    y = record.y - 0.5f;
    const CPTexRect uv = TexelRect(record.u, record.v, record.du, record.dv, record.textureWidth,
                                   record.textureHeight);
    SetVisible(true);
    SetQuad(record.w, record.h, uv);
    return true;
}

bool CPWindow::Load(CPLexer& lexer, float textureWidth, float textureHeight)
{
    std::string line;
    lexer.ReadLine(line);
    // The description after the name ends at the next space.
    const std::vector<std::string> parts = SplitFields(line, " ");
    const std::vector<std::string> fields = SplitFields(FieldAt(parts, 1), ",");
    auto number = [&fields](size_t index) { return ParseFloat(FieldAt(fields, index)); };

    name = FieldAt(parts, 0);
    x = number(0) - 0.5f;
    y = number(1) - 0.5f;
    float w = number(2);
    float h = number(3);
    const CPTexRect uv =
        TexelRect(number(4), number(5), number(6), number(7), textureWidth, textureHeight);
    if (fields.size() > 8)
    {
        // Only the exact word "false" hides the window; without this field the flag stays as it
        // was.
        SetVisible(fields[8] != "false");
        if (fields.size() > 9)
        {
            if (fields[9] == "stretch")
            {
                // On a 1280 by 1024 screen a 512 by 384 window becomes 640 by 512. Its position is
                // not scaled.
                w = w * float(cfg::screenWidth) / 1024.0f;
                h = h * float(cfg::screenHeight) * kInverseReferenceHeight;
            }
            else
                ApplyAnchor(x, y, fields[9]);
        }
    }
    SetQuad(w, h, uv);
    return true;
}

const std::array<CPVertex, 4>& CPWindow::GetVertices() const
{
    return vertices;
}

const std::array<uint16_t, 6>& CPWindow::GetIndices() const
{
    return indices;
}

bool CPWindow::OnMouseOver(float, float)
{
    SendToInterfaces("mouse_window_over", name);
    return false;
}

bool CPWindow::OnMouseOut(float, float)
{
    SendToInterfaces("mouse_window_out", name);
    return false;
}

bool CPWindow::OnMouseDown(int32_t, float, float)
{
    return false;
}

bool CPWindow::OnMouseUp(int32_t, float px, float py)
{
    // Only the release point is tested here, not where the button went down.
    if (!HitTest(px, py) || !parent)
        return false;
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendToObject(parent->GetCommandReceiver(), "window",
                                 name + "," + FixedText(px, 2) + "," + FixedText(py, 2));
    return false;
}

void CPWindow::SetPosition(float newX, float newY)
{
    x = newX;
    y = newY;
    PlacementChanged();
}

void CPWindow::SetColour(uint32_t argb)
{
    colour = argb;
    for (CPVertex& corner : vertices)
        corner.diffuse = argb;
    QuadChanged();
}

void CPWindow::SetSize(float w, float h)
{
    // Corners 0 and 2 hold the opposite ends of the texture rectangle, which must be read back
    // before SetQuad replaces them.
    const CPTexRect uv{vertices[0].uv0.x, vertices[0].uv0.y, vertices[2].uv0.x, vertices[2].uv0.y};
    SetQuad(w, h, uv);
}

void CPWindow::CopyPlacement(const CPWindow& source)
{
    name = source.name;
    x = source.x;
    y = source.y;
    PlacementChanged();
}

void ApplyAnchor(float& x, float& y, const std::string& word)
{
    const float width = float(cfg::screenWidth);
    const float height = float(cfg::screenHeight);
    // Each formula keeps the distance to the anchored edge or centre. On a screen 1280 wide, x
    // 1000 becomes 1256 for a right anchor, still 24 from the edge, and 1128 for a centred one.
    // The word "lu" needs no branch, because the upper left corner does not move.
    const float centreX = x - 512.0f + width * 0.5f;
    const float rightX = x - 1024.0f + width;
    const float lowerY = y - 768.0f + height;
    if (word == "center")
    {
        x = centreX;
        y = y - 384.0f + height * 0.5f;
    }
    else if (word == "ld")
        y = lowerY;
    else if (word == "ru")
        x = rightX;
    else if (word == "rd")
    {
        x = rightX;
        y = lowerY;
    }
    else if (word == "cd")
    {
        x = centreX;
        y = lowerY;
    }
    else if (word == "cu")
        x = centreX;
}
