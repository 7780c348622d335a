#include "Render/PVideoErrors.h"

#include "Render/PDeviceErrors.h"
#include "core/PErrorLog.h"
#include "platform/video/VideoResult.h"

namespace
{
void RegisterVideoErrorTexts()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterErrorText(plat::kVideoFileNotFound, "VIDEO_FILE_NOT_FOUND",
                      "The video file could not be found.");
    RegisterErrorText(plat::kVideoInvalidFile, "VIDEO_INVALID_FILE",
                      "The video file is not in a format that can be read, or is damaged.");
    RegisterErrorText(plat::kVideoUnsupportedStream, "VIDEO_UNSUPPORTED_STREAM",
                      "The file holds no stream that can be played.");
    RegisterErrorText(plat::kVideoNotOpen, "VIDEO_NOT_OPEN", "No video stream is open.");
}
} // namespace

void ReportVideoError(const char* sourceFile, int32_t line, int32_t code)
{
    RegisterVideoErrorTexts();
    ReportGfxError(sourceFile, line, code);
}
