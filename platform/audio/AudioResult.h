#pragma once

#include "platform/Result.h"

#include <cstdint>

// Result codes of the audio stand-in. The values are the ones the engine's callers test
// for and print, so they match the codes the real services answer.
namespace plat
{
constexpr int32_t kAudioControlUnavailable = static_cast<int32_t>(0x8878001E);
constexpr int32_t kAudioInvalidCall = static_cast<int32_t>(0x88780032);
constexpr int32_t kAudioBadFormat = static_cast<int32_t>(0x88780064);
constexpr int32_t kAudioBufferLost = static_cast<int32_t>(0x88780096);
constexpr int32_t kMusicFileNotFound = static_cast<int32_t>(0x80040216);
constexpr int32_t kMusicUnsupportedStream = static_cast<int32_t>(0x80040265);
} // namespace plat
