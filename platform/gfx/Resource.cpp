/*
 * Ties a resource to its device, if it has one, from construction to destruction, and deletes it
 * when the last reference is released.
 */
#include "platform/gfx/Resource.h"

#include "platform/gfx/Device.h"

namespace plat
{

GfxResource::GfxResource(Device* device, Kind kind, Pool pool)
    : device(device), kind(kind), pool(pool)
{
    if (device)
        device->Track(this);
}

GfxResource::~GfxResource()
{
    if (device)
        device->Forget(this);
}

uint32_t GfxResource::Release()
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

} // namespace plat
