#pragma once

#include "core/PObject.h"

class CPRender;
class CPEffect;
class CPTextureBlock;

// What one batch is drawn with: an effect, an ordered block of textures and a type that
// keeps otherwise equal materials apart.
class CPMaterial : public IPObject
{
  public:
    CPMaterial(int32_t type, CPRef effect, CPRef textureBlock);

    int32_t GetByteSize() const override { return 40; }
    std::string GetTypeName() const override;

    CPEffect* GetEffect() const;
    CPTextureBlock* GetTextureBlock() const;
    int32_t GetType() const { return type; }
    CPRender* GetRender() const { return render; }

    bool queued = false; // cleared by a render-queue item

  private:
    CPRender* render;
    CPRef effect;
    CPRef textureBlock;
    int32_t type;
};
