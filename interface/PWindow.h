#pragma once

#include "Render/PVertex.h"
#include "core/PObject.h"
#include "interface/PScreenQuad.h"

#include <array>
#include <cstdint>
#include <string>

class CPInterface;
class CPLexer;

// What CPWindow::Assign sets a window from: a name, the interface texture's size, the
// position and size in pixels and the texel rectangle u, v, du, dv.
struct CPWindowRecord
{
    std::string name;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float du = 0.0f;
    float dv = 0.0f;
};

// A rectangle in screen pixels that holds the points on its edges too.
struct CPHitRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool Contains(float px, float py) const
    {
        return left <= px && px <= right && top <= py && py <= bottom;
    }
};

// One textured rectangle of an interface: a quad relative to its screen position, a name,
// a visible and an enabled flag. Windows report the mouse entering and leaving them to the
// "interface" category and a click to their interface's owner.
class CPWindow : public IPObject
{
  public:
    explicit CPWindow(CPInterface* parent);

    int32_t GetByteSize() const override { return 252; }
    std::string GetTypeName() const override { return "CPWindow"; }

    virtual void SetEnabled(bool flag);
    // The quad's rectangle at the window's position, every edge inside (a button's is its
    // normal look's). Kept up to date with the placement: the hover tests every element on
    // every mouse move.
    bool HitTest(float px, float py) const { return hitRect.Contains(px, py); }
    const CPHitRect& GetHitRect() const { return hitRect; }
    virtual bool Assign(const CPWindowRecord& record);
    // Reads the next line of the interface file: "name x,y,w,h,u,v,du,dv[,visible[,placement]]".
    virtual bool Load(CPLexer& lexer, float textureWidth, float textureHeight);
    virtual const std::array<CPVertex, 4>& GetVertices() const;
    virtual const std::array<uint16_t, 6>& GetIndices() const;
    virtual void SetVisible(bool flag);
    // The hover hooks answer whether the element's look changed (buttons do).
    virtual bool OnMouseOver(float px, float py);
    virtual bool OnMouseOut(float px, float py);
    virtual bool OnMouseDown(int32_t button, float px, float py);
    virtual bool OnMouseUp(int32_t button, float px, float py);

    CPInterface* GetParent() const { return parent; }
    const std::string& GetName() const { return name; }
    float GetX() const { return x; }
    float GetY() const { return y; }
    void SetPosition(float newX, float newY);
    // New corners (0, 0) to (w, h); the texture rectangle stays.
    void SetSize(float w, float h);
    bool IsVisible() const { return visible; }
    bool IsEnabled() const { return enabled; }

    // The tint of the window and of its four corners (the lens flare fades its windows so).
    void SetColour(uint32_t argb);
    uint32_t GetColour() const { return colour; }

    // Where the interface's last rebuild put this window's quad (-1: not drawn).
    int32_t GetQuadSlot() const { return quadSlot; }
    void SetQuadSlot(int32_t slot) { quadSlot = slot; }

  protected:
    // Copies the placement another window read (a button takes its normal look's).
    void CopyPlacement(const CPWindow& source);
    void SetQuad(float w, float h, const CPTexRect& uv);
    // Tells the interface that its built quads no longer show this window as it is.
    void QuadChanged();
    // The corners the hit rectangle is measured from, relative to the window's position.
    virtual const std::array<CPVertex, 4>& HitCorners() const { return vertices; }
    // The position or the corners moved: the hit rectangle follows and the quads are stale.
    void PlacementChanged();
    // Tells the interface that the window's hit rectangle or its usability changed.
    void HitAreaChanged();

    CPInterface* parent;
    std::array<CPVertex, 4> vertices{};
    std::array<uint16_t, 6> indices{};
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    bool visible = true;
    bool enabled = true;
    CPHitRect hitRect;
    uint32_t colour = 0;
    int32_t quadSlot = -1;
};

// Moves a position written for the 1024 by 768 reference screen to the real screen by an
// anchor word: "center", or a corner or edge centre "lu", "ld", "ru", "rd", "cu", "cd" (left,
// right or centre; up or down). Any other word leaves the position. The window's size is kept.
void ApplyAnchor(float& x, float& y, const std::string& word);
