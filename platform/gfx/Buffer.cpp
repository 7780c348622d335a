#include "platform/gfx/Buffer.h"

#include "platform/gfx/Device.h"

#include <algorithm>

namespace plat
{

Buffer::Buffer(Device* device, Kind kind, uint32_t length, uint32_t usage, Pool pool)
    : GfxResource(device, kind, pool), bytes(length, 0), usage(usage)
{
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
    const uint64_t length = bytes.size();
    const uint64_t end = size == 0 ? length : uint64_t{offset} + size;
    if (offset > length || end > length)
        return kGfxInvalidCall;
    locked = true;
    lastLockFlags = flags;
    ++lockCount;
    contentsLost = false;
    *data = bytes.data() + offset;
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
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    contentsLost = true;
}

} // namespace plat
