#pragma once

#include "platform/ui/DialogTypes.h"

#include <cstdint>

// A small COM-style base: created with one reference, destroyed when the last goes.
class CPRefCounted
{
  public:
    CPRefCounted() = default;
    virtual ~CPRefCounted() = default;
    CPRefCounted(const CPRefCounted&) = delete;
    CPRefCounted& operator=(const CPRefCounted&) = delete;

    virtual uint32_t AddRef();
    // Answers the count left; at 0 the object is gone.
    virtual uint32_t Release();
    virtual int32_t OnEvent(int32_t kind) = 0;

    plat::WindowHandle GetWindow() const { return window; }
    uint32_t GetRefCount() const { return refCount; }

  protected:
    plat::WindowHandle window = nullptr;
    uint32_t refCount = 1;
};
