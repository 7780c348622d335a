/*
 * Puts new contents over a file through a temporary beside it, so the target is touched by nothing
 * but the final rename.
 */
#include "platform/fs/ReplaceFile.h"

#include "platform/fs/Path.h"

#include <string_view>

namespace plat
{
bool WriteFileReplacing(const std::string& realPath, const uint8_t* bytes, size_t size,
                        const StepFault& fails)
{
    if (realPath.empty() || IsDirectory(realPath))
        return false;
    const std::string temporary = realPath + ".tmp";
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (!WriteNewFile(temporary, text, std::nullopt, fails))
        return false;
    if (RenameFile(temporary, realPath))
        return true;
    // The target is still the old file here, so the unused temporary alone goes.
    RemoveFile(temporary);
    return false;
}
} // namespace plat
