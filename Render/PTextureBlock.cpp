/*
 * Holds counted references to a material's textures in order, and takes itself out of the
 * manager's list when destroyed.
 */
#include "Render/PTextureBlock.h"

#include "Render/PTexture.h"
#include "Render/PTextureManager.h"

CPTextureBlock::CPTextureBlock(const std::vector<CPTexture*>& list)
    : count(static_cast<int32_t>(list.size()))
{
    textures.reserve(list.size());
    for (CPTexture* texture : list)
        textures.emplace_back(texture);
}

CPTextureBlock::~CPTextureBlock()
{
    textures.clear();
    if (CPTextureManager* manager = GetTextureManager())
        manager->RemoveTextureBlock(this);
}

CPTexture* CPTextureBlock::GetTexture(int32_t index) const
{
    // An index outside 0 .. count - 1 gives null.
    if (index < 0 || index >= count)
        return nullptr;
    return textures[static_cast<size_t>(index)].As<CPTexture>();
}

bool CPTextureBlock::Holds(const std::vector<CPTexture*>& list) const
{
    if (list.size() != textures.size())
        return false;
    // Compares by address, so two records loaded from one file under different descriptions do not
    // match.
    for (size_t i = 0; i < list.size(); ++i)
        if (textures[i].Get() != list[i])
            return false;
    return true;
}
