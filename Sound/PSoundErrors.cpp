/*
 * Turns audio result codes into readable reports: a table pairs codes with a name and a sentence,
 * and the report function gives that table to the error log before passing its arguments on to the
 * shared device report.
 */
#include "Sound/PSoundErrors.h"

#include "core/PErrorLog.h"
#include "platform/audio/AudioResult.h"

namespace
{

constexpr CPErrorTextEntry kSoundTexts[] = {
    {plat::kAudioControlUnavailable, "AUDIO_CONTROL_UNAVAILABLE",
     "The buffer was created without the control this call needs."},
    {plat::kAudioInvalidCall, "AUDIO_INVALID_CALL",
     "The call is not valid for the buffer at this time."},
    {plat::kAudioBadFormat, "AUDIO_BAD_FORMAT", "The wave format is not supported by the device."},
    {plat::kAudioBufferLost, "AUDIO_BUFFER_LOST",
     "The buffer memory was lost and must be restored."},
    {plat::kMusicFileNotFound, "MUSIC_FILE_NOT_FOUND",
     "The music file could not be found or opened."},
    {plat::kMusicUnsupportedStream, "MUSIC_UNSUPPORTED_STREAM",
     "The music file holds no stream that can be played."},
};

} // namespace

void ReportSoundError(const char* sourceFile, int32_t line, int32_t code, int32_t tag)
{
    // The comma expression yields true for the static, so registration runs during the first
    // report only.
    static const bool registered = (RegisterErrorTexts(kSoundTexts), true);
    (void)registered;
    ReportDeviceError(sourceFile, line, code, tag);
}
