#include "interface/PButton.h"

#include "core/PCommandDispatcher.h"
#include "interface/PInterface.h"

CPButton::CPButton(CPInterface* parent) : CPWindow(parent) {}

CPButton::~CPButton() = default;

const CPWindow* CPButton::GetStateWindow(int32_t index) const
{
    return index >= 0 && index < int32_t(states.size()) ? states[size_t(index)].get() : nullptr;
}

const CPWindow& CPButton::Current() const
{
    // Before a load the button's own empty quad stands in for its looks.
    const CPWindow* look = GetStateWindow(state);
    return look ? *look : *this;
}

void CPButton::SetState(int32_t newState)
{
    if (state == newState)
        return;
    state = newState;
    QuadChanged();
}

bool CPButton::Load(CPLexer& lexer, float textureWidth, float textureHeight)
{
    SetState(kNormal);
    for (std::unique_ptr<CPWindow>& look : states)
    {
        look = std::make_unique<CPWindow>(parent);
        look->Load(lexer, textureWidth, textureHeight);
    }
    SetVisible(states[kNormal]->IsVisible());
    CopyPlacement(*states[kNormal]);
    return true;
}

void CPButton::SetEnabled(bool flag)
{
    SetState(kNormal);
    if (parent)
        parent->RebuildBuffers();
    enabled = flag;
    HitAreaChanged();
}

void CPButton::SetVisible(bool flag)
{
    SetState(kNormal);
    visible = flag;
    HitAreaChanged();
    QuadChanged();
}

// The normal look's quad at the button's own position. The normal look keeps the place it
// was loaded at: testing it there would leave the click area behind once a script moves the
// button, and clicks on the button as drawn would miss.
const std::array<CPVertex, 4>& CPButton::HitCorners() const
{
    const CPWindow* normal = GetStateWindow(kNormal);
    return normal ? normal->GetVertices() : vertices;
}

const std::array<CPVertex, 4>& CPButton::GetVertices() const
{
    const CPWindow& look = Current();
    return &look == this ? CPWindow::GetVertices() : look.GetVertices();
}

const std::array<uint16_t, 6>& CPButton::GetIndices() const
{
    const CPWindow& look = Current();
    return &look == this ? CPWindow::GetIndices() : look.GetIndices();
}

bool CPButton::OnMouseOver(float, float)
{
    SetState(kOver);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByCategory("interface", "mouse_button_over", name);
    return true;
}

bool CPButton::OnMouseOut(float, float)
{
    SetState(kNormal);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByCategory("interface", "mouse_button_out", name);
    return true;
}

bool CPButton::OnMouseDown(int32_t button, float, float)
{
    if (button != 0)
        return false;
    SetState(kPressed);
    return true;
}

bool CPButton::OnMouseUp(int32_t button, float px, float py)
{
    if (button != 0)
        return false;
    if (!HitTest(px, py))
    {
        SetState(kNormal);
        return true;
    }
    SetState(kOver);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher(); dispatcher && parent)
        dispatcher->SendToObject(parent->GetCommandReceiver(), "button", name);
    return true;
}
