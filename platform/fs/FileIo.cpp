/*
 * Reads, writes and replaces files through POSIX calls, reporting failure by return value.
 * Replacing a file takes several calls in order: FindReplaceTarget gives the real path and mode,
 * WriteNewFile fills a file under another name in the same folder, RenameFile puts it in place,
 * and SyncFolder flushes the folder entry.
 */
#include "platform/fs/FileIo.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace
{
constexpr mode_t kNewFileMode = 0666; // narrowed by the umask, like any file the user creates

// Owns one descriptor, with a negative number meaning none. Copying is barred because two owners
// would close the same number twice, and by then it could belong to another file.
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
        // Cleared before closing, so the destructor does not close the number again even when this
        // close reports an error.
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

  private:
    int fd;
};

bool Fails(const StepFault& fails, const char* step)
{
    // Calling an empty std::function throws, so it is tested first; with no hook, no step is made
    // to fail.
    return fails && fails(step);
}
} // namespace

bool WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since retrying without progress could loop forever.
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

std::optional<std::string> ReadRegularFile(const std::string& realPath)
{
    FileDescriptor file(::open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    // The check is made on the open descriptor, not the path, so the file examined is the very one
    // that is read.
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

std::FILE* OpenRegularFile(const std::string& realPath, uint64_t maxBytes, OpenRefusal& refusal)
{
    // Set first so that it covers a failed open, fstat or fdopen alike; the branches below
    // overwrite it when they know better.
    refusal = OpenRefusal::kCannotOpen;
    const int fd = ::open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) == 0)
    {
        if (!S_ISREG(info.st_mode))
            refusal = OpenRefusal::kNotRegular;
        else if (static_cast<uint64_t>(info.st_size) > maxBytes)
            refusal = OpenRefusal::kTooLarge;
        else if (std::FILE* file = ::fdopen(fd, "rb"))
        {
            // The stream now owns the descriptor, so this path must return before the close below.
            refusal = OpenRefusal::kNone;
            return file;
        }
    }
    ::close(fd);
    return nullptr;
}

bool WriteNewFile(const std::string& realPath, std::string_view bytes,
                  std::optional<mode_t> exactMode, const StepFault& fails)
{
    // Past the process's file-size limit the write must fail like a full disk, not end the
    // program by the signal that limit raises.
    ::signal(SIGXFSZ, SIG_IGN);
    if (::unlink(realPath.c_str()) != 0 && errno != ENOENT)
        return false;
    if (Fails(fails, "open"))
        return false;
    FileDescriptor file(::open(realPath.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
    if (file.Get() < 0)
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The order matters: the mode is set before any byte is written, and by fchmod because the
    // umask does not narrow it. Close comes last and counts, as some file systems report a write
    // error only there. The first failure skips the rest, and the new file is then unlinked.
    const bool written =
        (!exactMode || (!Fails(fails, "mode") && ::fchmod(file.Get(), *exactMode) == 0)) &&
        !Fails(fails, "write") && WriteAll(file.Get(), data, bytes.size()) &&
        !Fails(fails, "sync") && ::fsync(file.Get()) == 0 && file.Close();
    if (!written)
        ::unlink(realPath.c_str());
    return written;
}

std::optional<ReplaceTarget> FindReplaceTarget(const std::string& realPath)
{
    ReplaceTarget target{realPath, std::nullopt, true};
    std::error_code error;
    if (std::filesystem::is_symlink(realPath, error))
    {
        target.path = std::filesystem::canonical(realPath, error).string();
        if (error)
            return std::nullopt;
    }
    struct stat info;
    if (::stat(target.path.c_str(), &info) == 0)
    {
        // Keeps the set-id and sticky bits along with the permissions and drops the file type:
        // 0100644 becomes 0644.
        target.mode = info.st_mode & 07777;
        // AT_EACCESS asks for the effective user, the one an open would be judged by, where the
        // default is the real user.
        target.writable = ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0;
    }
    return target;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::string& realPath)
{
    ::unlink(realPath.c_str());
}

void SyncFolder(const std::string& realPath)
{
    FileDescriptor dir(::open(realPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}
} // namespace plat
