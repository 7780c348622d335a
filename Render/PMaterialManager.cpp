/*
 * Finds or builds materials by turning the descriptions into objects through the effect and
 * texture managers, then searching its list for the same type and the same two objects. The newest
 * manager constructed is the one GetMaterialManager answers.
 */
#include "Render/PMaterialManager.h"

#include "Render/PEffect.h"
#include "Render/PEffectManager.h"
#include "Render/PMaterial.h"
#include "Render/PTextureBlock.h"
#include "Render/PTextureManager.h"

namespace
{
CPMaterialManager* currentMaterialManager = nullptr;
}

CPMaterialManager* GetMaterialManager()
{
    return currentMaterialManager;
}

CPMaterialManager::CPMaterialManager()
{
    currentMaterialManager = this;
}

CPMaterialManager::~CPMaterialManager()
{
    // A manager constructed later has replaced this pointer, and destroying the older one must not
    // unregister it.
    if (currentMaterialManager == this)
        currentMaterialManager = nullptr;
}

CPRef CPMaterialManager::GetMaterial(int32_t type, const std::string& effectDescription,
                                     const std::vector<std::string>& textures)
{
    CPEffectManager* effects = GetEffectManager();
    CPTextureManager* blocks = GetTextureManager();
    const CPRef effect = effects ? effects->GetEffect(effectDescription) : CPRef();
    const CPRef block = blocks ? blocks->GetTextureBlock(textures) : CPRef();
    // Pointers are compared, not descriptions, so sharing depends on both managers answering equal
    // requests with the same object. Without a manager the reference stays null, and null matches
    // null.
    for (const CPRef& held : materials)
    {
        const auto* material = held.As<CPMaterial>();
        if (material->GetType() == type && material->GetEffect() == effect.As<CPEffect>() &&
            material->GetTextureBlock() == block.As<CPTextureBlock>())
            return held;
    }
    materials.emplace_back(new CPMaterial(type, effect, block));
    return materials.back();
}
