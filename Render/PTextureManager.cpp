/*
 * Finds or creates shared textures and texture blocks. A block request first resolves each
 * description through the texture cache, then looks for a block with the same texture pointers.
 * Both containers hold plain pointers, and the destructors of textures and blocks call back here
 * through GetTextureManager to take their entries out.
 */
#include "Render/PTextureManager.h"

#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"

#include <algorithm>
#include <memory>

namespace
{
CPTextureManager* currentTextureManager = nullptr;
}

CPTextureManager* GetTextureManager()
{
    return currentTextureManager;
}

CPTextureManager::CPTextureManager()
{
    currentTextureManager = this;
}

CPTextureManager::~CPTextureManager()
{
    // Textures and blocks that outlive the manager find no manager to remove themselves from.
    if (currentTextureManager == this)
        currentTextureManager = nullptr;
}

CPRef CPTextureManager::GetTexture(const std::string& description)
{
    if (CPTexture* cached = FindTexture(description))
        return CPRef(cached);
    auto texture = std::make_unique<CPTexture>();
    if (!texture->Load(description))
    {
        texture = std::make_unique<CPTexture>();
        texture->Load("error.tga");
    }
    CPTexture* made = texture.release();
    // Filed under the requested name, not "error.tga", so repeating a bad request finds this
    // record while it lives.
    cache[description] = made;
    return CPRef(made);
}

CPTexture* CPTextureManager::FindTexture(const std::string& description) const
{
    auto found = cache.find(description);
    return found == cache.end() ? nullptr : found->second;
}

CPTexture* CPTextureManager::FindOrAddEntry(const std::string& description)
{
    // An unknown description gets a null entry here, and the reference lets the new record replace
    // it without a second lookup.
    CPTexture*& entry = cache[description];
    if (!entry)
        entry = new CPTexture();
    return entry;
}

CPRef CPTextureManager::GetTextureBlock(const std::vector<std::string>& descriptions)
{
    // Keeps freshly loaded textures alive until a block holds its own references; without it they
    // could die before the blocks are searched.
    std::vector<CPRef> held;
    std::vector<CPTexture*> textures;
    for (const std::string& description : descriptions)
    {
        held.push_back(GetTexture(description));
        textures.push_back(held.back().As<CPTexture>());
    }
    for (CPTextureBlock* block : blocks)
        if (block->Holds(textures))
            return CPRef(block);
    auto* block = new CPTextureBlock(textures);
    blocks.push_back(block);
    return CPRef(block);
}

void CPTextureManager::RemoveTexture(const CPTexture* texture)
{
    std::erase_if(cache, [texture](const auto& entry) { return entry.second == texture; });
}

void CPTextureManager::RemoveTextureBlock(const CPTextureBlock* block)
{
    blocks.remove(const_cast<CPTextureBlock*>(block));
}
