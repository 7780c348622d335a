/*
 * Gives the device's result codes a name and a description, and passes failed calls on as
 * device-error reports.
 */
#include "Render/PDeviceErrors.h"

#include "core/PErrorLog.h"
#include "platform/gfx/GfxTypes.h"

namespace
{

constexpr CPErrorTextEntry kDeviceTexts[] = {
    {plat::kGfxInvalidCall, "GFX_INVALID_CALL",
     "The device refused a call with invalid arguments or in the wrong state."},
    {plat::kGfxDeviceLost, "GFX_DEVICE_LOST",
     "The device is lost and cannot be used until it is reset."},
    {plat::kGfxDeviceNotReset, "GFX_DEVICE_NOT_RESET", "The device is lost and can now be reset."},
    {plat::kGfxInvalidData, "GFX_INVALID_DATA", "The file data is unknown, truncated or corrupt."},
};

} // namespace

void ReportGfxError(const std::string& sourceFile, int32_t line, int32_t code)
{
    // The initialiser of this static runs once, on the first call, so the texts are registered
    // before any report is passed on.
    static const bool registered = (RegisterErrorTexts(kDeviceTexts), true);
    (void)registered;
    ReportDeviceError(sourceFile, line, code);
}
