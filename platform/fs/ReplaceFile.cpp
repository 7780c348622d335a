#include "platform/fs/ReplaceFile.h"

#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace plat
{
namespace
{
// Opens a fresh temporary file next to the target; -1 when none can be made.
int CreateTemporary(const std::string& realPath, std::string& tempPath)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tempPath = realPath + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

bool WriteFileReplacing(const std::string& realPath, const uint8_t* bytes, size_t size)
{
    if (realPath.empty() || IsDirectory(realPath))
        return false;
    std::string tempPath;
    const int fd = CreateTemporary(realPath, tempPath);
    if (fd < 0)
        return false;

    bool good = WriteAll(fd, bytes, size);
    good = ::fsync(fd) == 0 && good;
    good = ::close(fd) == 0 && good;
    if (good && ::rename(tempPath.c_str(), realPath.c_str()) == 0)
        return true;
    ::unlink(tempPath.c_str());
    return false;
}
} // namespace plat
