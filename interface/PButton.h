#pragma once

#include "interface/PWindow.h"

#include <array>
#include <memory>

// A window with three looks, each a window of its own: normal, under the mouse, pressed.
// Its geometry is that of the current look placed at the button's own position; its name,
// position and visibility come from the normal look.
class CPButton : public CPWindow
{
  public:
    enum State : int32_t
    {
        kNormal = 0,
        kOver = 1,
        kPressed = 2,
    };

    explicit CPButton(CPInterface* parent);
    ~CPButton() override;

    int32_t GetByteSize() const override { return 268; }
    std::string GetTypeName() const override { return "CPButton"; }

    void SetEnabled(bool flag) override;
    // Reads three window lines: the normal, over and pressed looks.
    bool Load(CPLexer& lexer, float textureWidth, float textureHeight) override;
    const std::array<CPVertex, 4>& GetVertices() const override;
    const std::array<uint16_t, 6>& GetIndices() const override;
    void SetVisible(bool flag) override;
    bool OnMouseOver(float px, float py) override;
    bool OnMouseOut(float px, float py) override;
    bool OnMouseDown(int32_t button, float px, float py) override;
    bool OnMouseUp(int32_t button, float px, float py) override;

    int32_t GetState() const { return state; }
    // The look of a state, null before the button is loaded.
    const CPWindow* GetStateWindow(int32_t index) const;

  protected:
    // The normal look's corners: a button is hit where its normal look stands.
    const std::array<CPVertex, 4>& HitCorners() const override;

  private:
    const CPWindow& Current() const;
    // A new look leaves the interface's built quads behind.
    void SetState(int32_t newState);

    // The button owns its looks.
    std::array<std::unique_ptr<CPWindow>, 3> states;
    int32_t state = kNormal;
};
