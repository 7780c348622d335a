#pragma once

#include "core/PObject.h"

#include <list>
#include <string>
#include <vector>

// Hands out one shared material per type, effect and texture block.
class CPMaterialManager
{
  public:
    CPMaterialManager();
    virtual ~CPMaterialManager();
    CPMaterialManager(const CPMaterialManager&) = delete;
    CPMaterialManager& operator=(const CPMaterialManager&) = delete;

    // A counted CPMaterial; equal requests (type, effect description, texture descriptions
    // in order) answer the same material.
    CPRef GetMaterial(int32_t type, const std::string& effect,
                      const std::vector<std::string>& textures);

    const std::list<CPRef>& GetMaterials() const { return materials; }

  private:
    std::list<CPRef> materials;
};

// The single manager, or null while none exists.
CPMaterialManager* GetMaterialManager();
