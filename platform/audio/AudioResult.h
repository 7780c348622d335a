#pragma once

#include <cstdint>

// Result codes of the audio stand-in. The values are the ones the engine's callers test
// for and print, so they match the codes the real services answer.
namespace plat
{
constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kAudioNoInterface = static_cast<int32_t>(0x80004002);
constexpr int32_t kAudioUnexpected = static_cast<int32_t>(0x8000FFFF);
constexpr int32_t kAudioInvalidParam = static_cast<int32_t>(0x80070057);
constexpr int32_t kAudioOutOfMemory = static_cast<int32_t>(0x8007000E);
constexpr int32_t kAudioControlUnavailable = static_cast<int32_t>(0x8878001E);
constexpr int32_t kAudioInvalidCall = static_cast<int32_t>(0x88780032);
constexpr int32_t kAudioBadFormat = static_cast<int32_t>(0x88780064);
constexpr int32_t kAudioBufferLost = static_cast<int32_t>(0x88780096);
constexpr int32_t kMusicFileNotFound = static_cast<int32_t>(0x80040216);
constexpr int32_t kMusicUnsupportedStream = static_cast<int32_t>(0x80040265);

inline bool AudioFailed(int32_t result)
{
    return result < 0;
}
} // namespace plat
