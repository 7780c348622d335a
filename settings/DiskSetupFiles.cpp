#include "settings/DiskSetupFiles.h"

#include "platform/fs/Path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr int kNewFileMode = 0666; // narrowed by the umask, like any file the user creates

class FileDescriptor
{
  public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd; }
    bool Close()
    {
        int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

  private:
    int fd;
};

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}
} // namespace

CDiskSetupFiles::CDiskSetupFiles(std::string folder, FaultHook faultHook)
    : folder(std::move(folder)), faultHook(std::move(faultHook))
{
}

std::string CDiskSetupFiles::PathOf(const std::string& name) const
{
    return plat::ResolvePath(folder + "/" + name);
}

bool CDiskSetupFiles::Fails(const std::string& step) const
{
    return faultHook && faultHook(step);
}

std::optional<std::string> CDiskSetupFiles::Read(const std::string& name)
{
    std::string path = PathOf(name);
    // Not blocking on the open: a pipe in the file's place would otherwise wait for a writer
    // forever; it is then refused as not a file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;)
    {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// Whatever stands at the path (a file, or a link planted there) is removed first and the file
// is created exclusively without following links, so the bytes can only land in a new file.
bool CDiskSetupFiles::WriteFile(const std::string& path, const std::string& bytes,
                                std::optional<mode_t> exactMode)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    if (Fails("open"))
        return false;
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
    if (file.Get() < 0)
        return false;
    bool written = (!exactMode || (!Fails("mode") && ::fchmod(file.Get(), *exactMode) == 0)) &&
                   !Fails("write") && WriteAll(file.Get(), bytes) && !Fails("sync") &&
                   ::fsync(file.Get()) == 0 && file.Close();
    if (!written)
        ::unlink(path.c_str());
    return written;
}

bool CDiskSetupFiles::Write(const std::string& name, const std::string& bytes)
{
    return WriteFile(PathOf(name), bytes, std::nullopt);
}

bool CDiskSetupFiles::Replace(const std::string& name, const std::string& bytes)
{
    std::string path = PathOf(name);
    std::string pending = PathOf(PendingName(name));
    // A link in the file's place stays a link: the file it leads to is the one replaced, as
    // writing through the link would have done.
    std::error_code error;
    if (fs::is_symlink(path, error))
    {
        path = fs::canonical(path, error).string();
        if (error)
            return false;
        pending = PendingName(path);
    }
    // The replacement keeps the permissions the user gave the old file, and a file the user
    // may not write stays as it is: renaming over it would get round its protection.
    struct stat info;
    std::optional<mode_t> mode;
    if (::stat(path.c_str(), &info) == 0)
    {
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
        mode = info.st_mode & 07777;
    }
    if (!WriteFile(pending, bytes, mode))
        return false;
    if (Fails("rename") || ::rename(pending.c_str(), path.c_str()) != 0)
    {
        ::unlink(pending.c_str());
        return false;
    }
    SyncFolder(fs::path(path).parent_path().string());
    return true;
}

// Makes the rename itself durable; a failure here changes nothing already done.
void CDiskSetupFiles::SyncFolder(const std::string& path)
{
    FileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}
