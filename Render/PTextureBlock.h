/*
 * Declares the fixed, ordered set of textures that the texture manager shares between equal
 * requests.
 */
#pragma once

#include "core/PObject.h"

#include <vector>

class CPTexture;

// The ordered textures that one material binds together.
class CPTextureBlock : public IPObject
{
  public:
    explicit CPTextureBlock(const std::vector<CPTexture*>& textures);
    ~CPTextureBlock() override;

    int32_t GetByteSize() const override { return 16; }
    std::string GetTypeName() const override { return "CPTextureBlock"; }

    int32_t GetCount() const { return count; }
    CPTexture* GetTexture(int32_t index) const;
    // Same textures, same order.
    bool Holds(const std::vector<CPTexture*>& textures) const;

  private:
    // These references keep the textures alive as long as the block; the manager's cache does not.
    std::vector<CPRef> textures;
    int32_t count = 0;
};
