#include "Sound/PSoundErrors.h"

#include "core/PErrorLog.h"
#include "platform/audio/AudioResult.h"

namespace
{
void RegisterSoundErrorTexts()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterErrorText(plat::kAudioControlUnavailable, "AUDIO_CONTROL_UNAVAILABLE",
                      "The buffer was created without the control this call needs.");
    RegisterErrorText(plat::kAudioInvalidCall, "AUDIO_INVALID_CALL",
                      "The call is not valid for the buffer at this time.");
    RegisterErrorText(plat::kAudioBadFormat, "AUDIO_BAD_FORMAT",
                      "The wave format is not supported by the device.");
    RegisterErrorText(plat::kAudioBufferLost, "AUDIO_BUFFER_LOST",
                      "The buffer memory was lost and must be restored.");
    RegisterErrorText(plat::kMusicFileNotFound, "MUSIC_FILE_NOT_FOUND",
                      "The music file could not be found or opened.");
    RegisterErrorText(plat::kMusicUnsupportedStream, "MUSIC_UNSUPPORTED_STREAM",
                      "The music file holds no stream that can be played.");
}
} // namespace

void ReportSoundError(const char* sourceFile, int32_t line, int32_t code, int32_t tag)
{
    RegisterSoundErrorTexts();
    ReportDeviceError(sourceFile, line, code, tag);
}
