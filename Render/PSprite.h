#pragma once

#include "Render/PRenderable.h"
#include "Render/PVertexEffect.h"
#include "core/PDrawable.h"

#include <memory>
#include <vector>

class CPGameObject;

// One textured square at its owner's position that always faces the camera, spun in
// its own plane, tinted by one colour and, with a view cone, seen only from around a
// direction fixed to the model.
class CPSprite : public IPRenderable, public IPDrawable
{
  public:
    explicit CPSprite(float size);

    int32_t GetByteSize() const override { return 80; }
    std::string GetTypeName() const override { return "CPSprite"; }

    bool IsStatic() const override { return false; }
    void SetStatic(bool) override {}
    int32_t GetVertexCount() const override { return IsVisible() ? 4 : 0; }
    int32_t GetIndexCount() const override { return IsVisible() ? 6 : 0; }
    void FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                      int32_t flag) override;
    void CopyIndices(uint16_t*, int32_t, uint16_t&, uint16_t&) override {}
    CPRef GetMaterial() const override { return material; }

    void SetOwner(CPGameObject* value) override { owner = value; }
    void SetMaterial(const CPRef& value) override { material = value; }
    CPRef CloneFor(CPGameObject* newOwner) const override;

    // The facing direction in the model's frame and the view cone: 0 always seen;
    // between -0.1 and 0 never; -0.1 or less seen with the fixed grey -cone x 255;
    // above 0 the half-angle in radians.
    void SetDirection(const plat::Vector3& value, float cone);
    void AddVertexEffect(std::unique_ptr<IPVertexEffect> effect);

    // Runs the visibility test; for the cone rules it also sets the colour.
    bool IsVisible() const;

    CPGameObject* GetOwner() const { return owner; }
    float GetSize() const { return size; }
    uint32_t GetColour() const { return colour; }
    bool HasVertexEffects() const { return !vertexEffects.empty(); }

    float angle = 0.0f;
    float texLeft = 0.0f;
    float texTop = 0.0f;
    float texRight = 1.0f;
    float texBottom = 1.0f;

    void SetColour(uint32_t value) { colour = value; }

  private:
    std::vector<std::unique_ptr<IPVertexEffect>> vertexEffects;
    CPGameObject* owner = nullptr;
    CPRef material;
    float size;
    mutable uint32_t colour = 0xFFFFFFFF;
    plat::Vector3 direction;
    float viewCone = 0.0f;
    mutable bool visible = true;
};
