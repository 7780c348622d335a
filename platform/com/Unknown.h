#pragma once

#include <cstdint>

namespace plat
{
// Result codes keep the values callers test: success is 0, failures are negative.
using HResult = int32_t;
constexpr HResult kOk = 0;
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001);
constexpr HResult kNoInterface = static_cast<HResult>(0x80004002);
constexpr HResult kPointerError = static_cast<HResult>(0x80004003);
constexpr HResult kFail = static_cast<HResult>(0x80004005);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000E);

inline bool Failed(HResult result)
{
    return result < 0;
}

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
