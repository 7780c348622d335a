/*
 * Holds an effect and a texture block as generic references beside a plain type number, and casts
 * them to their real classes on each getter call; naming a material copes with a missing effect.
 */
#include "Render/PMaterial.h"

#include "Render/PEffect.h"
#include "Render/PRender.h"
#include "Render/PTextureBlock.h"

CPMaterial::CPMaterial(int32_t type, CPRef effect, CPRef textureBlock)
    : render(GetRenderer()), effect(effect), textureBlock(textureBlock), type(type)
{
}

std::string CPMaterial::GetTypeName() const
{
    const CPEffect* shown = GetEffect();
    return "CPMaterial - " + (shown ? shown->GetDescription() : std::string());
}

CPEffect* CPMaterial::GetEffect() const
{
    return effect.As<CPEffect>();
}

CPTextureBlock* CPMaterial::GetTextureBlock() const
{
    return textureBlock.As<CPTextureBlock>();
}
