#pragma once

#include "core/PDrawable.h"
#include "core/PObject.h"
#include "platform/gfx/GfxTypes.h"

class CPGameObject;

// A point light that moves with the game object it belongs to. It is not drawn: the
// render list copies its record into the render manager's light table.
class CPLight : public IPObject, public IPDrawable
{
  public:
    CPLight();

    int32_t GetByteSize() const override { return 116; }
    std::string GetTypeName() const override { return "CPLight"; }

    // The record with its position set to the owner's world position; callers copy it.
    virtual plat::Light* GetLight();
    // The stored record, as the loader fills it.
    plat::Light& GetRecord() { return light; }

    void SetOwner(CPGameObject* value) override { owner = value; }
    CPGameObject* GetOwner() const { return owner; }
    CPRef CloneFor(CPGameObject* newOwner) const override;

  private:
    plat::Light light;
    CPGameObject* owner = nullptr;
};
