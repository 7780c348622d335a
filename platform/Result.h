#pragma once

#include <cstdint>

namespace plat
{
// Result codes of the platform services and of the engine layers above them. The values are
// the ones callers test and print: 0 is success, every failure is negative.
using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kNotImplemented = static_cast<Result>(0x80004001u);
constexpr Result kNoInterface = static_cast<Result>(0x80004002u);
constexpr Result kPointerError = static_cast<Result>(0x80004003u);
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kUnexpected = static_cast<Result>(0x8000FFFFu);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kInvalidArg = static_cast<Result>(0x80070057u);

inline bool Failed(Result result)
{
    return result < 0;
}

inline bool Succeeded(Result result)
{
    return result >= 0;
}
} // namespace plat
