/*
 * Reads and writes setup files in one folder. Replace writes the new content to a sibling and
 * renames it over the old file, so a failed write leaves the old content in place.
 */
#include "settings/DiskSetupFiles.h"

#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <filesystem>

CDiskSetupFiles::CDiskSetupFiles(std::string folder, FaultHook faultHook)
    : folder(std::move(folder)), faultHook(std::move(faultHook))
{
}

std::string CDiskSetupFiles::PathOf(const std::string& name) const
{
    return plat::ResolveGivenPath(folder + "/" + name);
}

bool CDiskSetupFiles::Fails(const std::string& step) const
{
    // Without a hook no step is made to fail; calling an empty std::function would throw.
    return faultHook && faultHook(step);
}

std::optional<std::string> CDiskSetupFiles::Read(const std::string& name)
{
    return plat::ReadRegularFile(PathOf(name));
}

bool CDiskSetupFiles::Write(const std::string& name, const std::string& bytes)
{
    return plat::WriteNewFile(PathOf(name), bytes, std::nullopt, faultHook);
}

bool CDiskSetupFiles::Replace(const std::string& name, const std::string& bytes)
{
    const std::string path = PathOf(name);
    const std::optional<plat::ReplaceTarget> target = plat::FindReplaceTarget(path);
    if (!target || !target->writable)
        return false;
    // Beside the file actually replaced, which a link may have led elsewhere.
    const std::string pending =
        target->path == path ? PathOf(PendingName(name)) : PendingName(target->path);
    // The old file's mode is passed on, so the replacement keeps its permissions.
    if (!plat::WriteNewFile(pending, bytes, target->mode, faultHook))
        return false;
    if (Fails("rename") || !plat::RenameFile(pending, target->path))
    {
        plat::RemoveFile(pending);
        return false;
    }
    // The rename changes the folder's entry, so the folder is synced too.
    plat::SyncFolder(std::filesystem::path(target->path).parent_path().string());
    return true;
}
