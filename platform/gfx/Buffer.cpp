/*
 * Holds a buffer's bytes in plain memory and tracks its single open lock. Lock hands out a pointer
 * into them, Unlock allows the next lock, and losing the device wipes default-pool contents until
 * a new lock marks them as present.
 */
#include "platform/gfx/Buffer.h"

#include "platform/gfx/Device.h"

#include <cstring>
#include <new>

namespace plat
{

// Zero length still allocates one byte, so a null result means memory ran out.
Buffer::Buffer(Device* device, Kind kind, uint32_t byteLength, uint32_t usage, Pool pool)
    : GfxResource(device, kind, pool),
      bytes(static_cast<uint8_t*>(std::calloc(byteLength == 0 ? 1 : byteLength, 1))),
      length(byteLength), usage(usage)
{
    if (!bytes)
        throw std::bad_alloc();
}

GfxResult Buffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (data)
        *data = nullptr;
    if (!data || locked || !GetDevice())
        return kGfxInvalidCall;
    const GfxOp op =
        GetKind() == Kind::VertexBuffer ? GfxOp::LockVertexBuffer : GfxOp::LockIndexBuffer;
    if (GetDevice()->ConsumeFailure(op))
        return kGfxInvalidCall;
    // The 64-bit sum cannot wrap.
    const uint64_t end = size == 0 ? length : uint64_t{offset} + size;
    if (offset > length || end > length)
        return kGfxInvalidCall;
    locked = true;
    lastLockFlags = flags;
    ++lockCount;
    contentsLost = false;
    *data = bytes.get() + offset;
    return kOk;
}

GfxResult Buffer::Unlock()
{
    if (!locked)
        return kGfxInvalidCall;
    locked = false;
    return kOk;
}

void Buffer::OnDeviceLost()
{
    if (GetPool() != Pool::Default)
        return;
    std::memset(bytes.get(), 0, length);
    contentsLost = true;
}

} // namespace plat
