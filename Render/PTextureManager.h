#pragma once

#include "core/PConfig.h"
#include "core/PObject.h"

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class CPTexture;
class CPTextureBlock;

// The single cache of textures by their exact description and of texture blocks by their
// ordered textures. Neither keeps its objects alive; each forgets an object when it dies.
class CPTextureManager
{
  public:
    CPTextureManager();
    virtual ~CPTextureManager();
    CPTextureManager(const CPTextureManager&) = delete;
    CPTextureManager& operator=(const CPTextureManager&) = delete;

    // A counted CPTexture; a description that fails to load maps to "error.tga" from then on.
    CPRef GetTexture(const std::string& description);
    // A counted CPTextureBlock, shared by every request with the same textures in order.
    CPRef GetTextureBlock(const std::vector<std::string>& descriptions);

    void RemoveTexture(const CPTexture* texture);
    void RemoveTextureBlock(const CPTextureBlock* block);

    // The cache as the video players read it.
    CPTexture* FindTexture(const std::string& description) const;
    // The record filed under the description, or a new empty one filed there (a video player
    // shows its texture through it).
    CPTexture* FindOrAddEntry(const std::string& description);
    const std::unordered_map<std::string, CPTexture*, CPKeyHash>& GetCache() const { return cache; }
    const std::list<CPTextureBlock*>& GetBlocks() const { return blocks; }

  private:
    std::list<CPTextureBlock*> blocks;
    std::unordered_map<std::string, CPTexture*, CPKeyHash> cache;
};

// The single manager, or null while none exists.
CPTextureManager* GetTextureManager();
