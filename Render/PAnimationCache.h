#pragma once

#include "core/PObject.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class CPAnimation;
class CPFileReader;

// Clips by name, so every object made from the same file shares one clip. The cache
// holds no count: clips file and unfile themselves. It deletes the clips still filed
// when it ends.
class CPAnimationCache
{
  public:
    CPAnimationCache() = default;
    ~CPAnimationCache();
    CPAnimationCache(const CPAnimationCache&) = delete;
    CPAnimationCache& operator=(const CPAnimationCache&) = delete;

    // The clip of that name. A new name reads the clip block at the cursor; a name
    // already filed keeps its clip as it is (objects may be playing it) and the block
    // is skipped. Null when the block is corrupt.
    CPRef GetAnimation(const std::string& name, CPFileReader& reader, uint32_t vertexColour);

    CPAnimation* Find(const std::string& name) const;
    size_t GetCount() const { return clips.size(); }

  private:
    friend class CPAnimation;
    void File(const std::string& name, CPAnimation* clip) { clips[name] = clip; }
    void Unfile(const std::string& name, const CPAnimation* clip);

    std::unordered_map<std::string, CPAnimation*> clips;
};

CPAnimationCache* GetAnimationCache();
void SetAnimationCache(CPAnimationCache* cache);
