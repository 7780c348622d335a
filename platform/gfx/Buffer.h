#pragma once

#include "platform/gfx/Resource.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace plat
{

// Vertex or index data in real memory, locked for writing and unlocked again.
class Buffer : public GfxResource
{
  public:
    uint32_t GetLength() const { return length; }
    uint32_t GetUsage() const { return usage; }

    // Offset and size 0 lock the whole buffer. A second lock, a range outside the buffer or
    // a lock whose failure was injected answers kGfxInvalidCall and hands out no pointer.
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    GfxResult Unlock();
    bool IsLocked() const { return locked; }
    uint32_t GetLastLockFlags() const { return lastLockFlags; }
    uint32_t GetLockCount() const { return lockCount; }

    std::span<const uint8_t> Data() const { return {bytes.get(), length}; }
    // A default-pool buffer loses its contents with the device.
    bool ContentsLost() const { return contentsLost; }

  protected:
    Buffer(Device* device, Kind kind, uint32_t byteLength, uint32_t usage, Pool pool);
    void OnDeviceLost() override;

  private:
    struct FreeBytes
    {
        void operator()(uint8_t* data) const { std::free(data); }
    };

    // Zeroed by calloc: a large buffer takes fresh pages that are zero already, so making one
    // costs nothing for the room its writer fills anyway.
    std::unique_ptr<uint8_t[], FreeBytes> bytes;
    uint32_t length;
    uint32_t usage;
    bool locked = false;
    bool contentsLost = false;
    uint32_t lastLockFlags = 0;
    uint32_t lockCount = 0;
};

class VertexBuffer : public Buffer
{
  public:
    VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
        : Buffer(device, Kind::VertexBuffer, length, usage, pool), fvf(fvf)
    {
    }
    uint32_t GetFvf() const { return fvf; }

  private:
    uint32_t fvf;
};

class IndexBuffer : public Buffer
{
  public:
    IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool)
        : Buffer(device, Kind::IndexBuffer, length, usage, pool), format(format)
    {
    }
    Format GetFormat() const { return format; }
    uint32_t GetIndexSize() const { return format == Format::Index32 ? 4 : 2; }

  private:
    Format format;
};

} // namespace plat
