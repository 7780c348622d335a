#pragma once

#include "platform/Result.h"

#include <cstdint>

// Result codes of the video stream, with the values the engine's callers print.
namespace plat
{
constexpr Result kVideoFileNotFound = static_cast<Result>(0x80070002u);
constexpr Result kVideoInvalidFile = static_cast<Result>(0x8004022Fu);
constexpr Result kVideoUnsupportedStream = static_cast<Result>(0x80040218u);
constexpr Result kVideoNotOpen = static_cast<Result>(0x80040209u);
} // namespace plat
