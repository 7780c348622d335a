/*
 * Adds the names and texts of video stream results to the registered error texts, then passes the
 * code on to the device error report.
 */
#include "Render/PVideoErrors.h"

#include "Render/PDeviceErrors.h"
#include "core/PErrorLog.h"
#include "platform/video/VideoResult.h"

namespace
{

constexpr CPErrorTextEntry kVideoTexts[] = {
    {plat::kVideoFileNotFound, "VIDEO_FILE_NOT_FOUND", "The video file could not be found."},
    {plat::kVideoInvalidFile, "VIDEO_INVALID_FILE",
     "The video file is not in a format that can be read, or is damaged."},
    {plat::kVideoUnsupportedStream, "VIDEO_UNSUPPORTED_STREAM",
     "The file holds no stream that can be played."},
    {plat::kVideoNotOpen, "VIDEO_NOT_OPEN", "No video stream is open."},
};

} // namespace

void ReportVideoError(const char* sourceFile, int32_t line, int32_t code)
{
    // A function-local static is initialised once, on the first call, so the table is registered
    // before a code is reported and not again later.
    static const bool registered = (RegisterErrorTexts(kVideoTexts), true);
    (void)registered;
    ReportGfxError(sourceFile, line, code);
}
