#pragma once

#include "platform/Result.h"

#include <cstdint>

namespace plat
{
using HResult = Result;

// The faces an object can be asked for. Only what the web host and its browser use.
enum class InterfaceId
{
    Unknown,
    ClientSite,
    InPlaceSite,
    InPlaceFrame,
    Storage,
    OleObject,
    WebBrowser,
};

// Base of every COM-style face: ask for another face, count references.
class Unknown
{
  public:
    virtual HResult QueryInterface(InterfaceId id, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    ~Unknown() = default;
};
} // namespace plat
