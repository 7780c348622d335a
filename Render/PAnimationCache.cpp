/*
 * Finds clips by name and loads those not yet filed. On success GetAnimation leaves the reader
 * past the clip's block whether it loaded or skipped it, so the caller can read on. The map holds
 * plain pointers, which the clips' own constructor and destructor keep up to date.
 */
#include "Render/PAnimationCache.h"

#include "Render/PAnimation.h"

#include <vector>

namespace
{
CPAnimationCache* animationCache = nullptr;
}

CPAnimationCache* GetAnimationCache()
{
    return animationCache;
}

void SetAnimationCache(CPAnimationCache* cache)
{
    animationCache = cache;
}

CPAnimationCache::~CPAnimationCache()
{
    std::vector<CPAnimation*> left;
    for (const auto& [name, clip] : clips)
        left.push_back(clip);
    clips.clear(); // the clips must not unfile themselves from a map being torn down
    for (CPAnimation* clip : left)
    {
        clip->filedIn = nullptr;
        delete clip;
    }
}

CPRef CPAnimationCache::GetAnimation(const std::string& name, CPFileReader& reader,
                                     uint32_t vertexColour)
{
    if (CPAnimation* filed = Find(name))
    {
        if (!CPAnimation::SkipBlock(reader))
            return CPRef();
        return filed;
    }
    auto* clip = new CPAnimation(name);
    if (clip->filedIn != this)
    {
        // Made outside the global cache: file it here, where it is looked for.
        if (clip->filedIn)
            clip->filedIn->Unfile(name, clip);
        clip->filedIn = this;
        File(name, clip);
    }
    if (clip->Load(reader, vertexColour))
        return clip;
    // The destructor also takes the name off the map, so a later request reads its block afresh.
    delete clip;
    return CPRef();
}

CPAnimation* CPAnimationCache::Find(const std::string& name) const
{
    auto found = clips.find(name);
    return found == clips.end() ? nullptr : found->second;
}

void CPAnimationCache::Unfile(const std::string& name, const CPAnimation* clip)
{
    auto found = clips.find(name);
    // Another clip may have been filed under the same name since, and its entry must stay.
    if (found != clips.end() && found->second == clip)
        clips.erase(found);
}
