/*
 * Hands out one shared value per name from a reference-counted pool that deletes itself on its
 * last release.
 */
#include "platform/gfx/EffectPool.h"

namespace plat
{

uint32_t EffectPool::Release()
{
    if (refCount == 0)
        return 0;
    if (--refCount == 0)
    {
        delete this;
        return 0;
    }
    return refCount;
}

std::shared_ptr<EffectValue> EffectPool::Share(const std::string& name)
{
    // Indexing inserts a null entry for a new name.
    auto& value = values[name];
    if (!value)
        value = std::make_shared<EffectValue>();
    return value;
}

void CreateEffectPool(EffectPool** pool)
{
    if (pool)
        *pool = new EffectPool;
}

} // namespace plat
