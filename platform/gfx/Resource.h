#pragma once

#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <memory>

namespace plat
{

class Device;

// Base of everything the device creates. Counted like the device's own objects: Release
// frees the resource when the count reaches 0. A resource outlives its device safely: the
// device detaches its resources when it goes away.
class GfxResource
{
  public:
    enum class Kind
    {
        VertexBuffer,
        IndexBuffer,
        Texture,
        Effect,
    };

    GfxResource(const GfxResource&) = delete;
    GfxResource& operator=(const GfxResource&) = delete;

    uint32_t AddRef() { return ++refCount; }
    uint32_t Release();

    Kind GetKind() const { return kind; }
    Pool GetPool() const { return pool; }
    Device* GetDevice() const { return device; }

  protected:
    GfxResource(Device* device, Kind kind, Pool pool);
    virtual ~GfxResource();

    // The device was lost: default-pool contents are gone.
    virtual void OnDeviceLost() {}

  private:
    friend class Device;

    Device* device;
    Kind kind;
    Pool pool;
    uint32_t refCount = 1;
};

// Owns one counted reference of a device resource and releases it when dropped.
struct GfxRelease
{
    void operator()(GfxResource* resource) const { resource->Release(); }
};
template <class T> using GfxPtr = std::unique_ptr<T, GfxRelease>;

} // namespace plat
