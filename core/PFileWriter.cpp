#include "core/PFileWriter.h"

#include "core/PResult.h"
#include "core/PScramble.h"
#include "platform/fs/Path.h"

#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool WriteAllTo(int fd, const uint8_t* bytes, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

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

int32_t WriteFileReplacing(const std::string& realPath, const uint8_t* bytes, size_t size)
{
    if (realPath.empty() || plat::IsDirectory(realPath))
        return kResultFail;
    std::string tempPath;
    const int fd = CreateTemporary(realPath, tempPath);
    if (fd < 0)
        return kResultFail;

    bool good = WriteAllTo(fd, bytes, size);
    good = ::fsync(fd) == 0 && good;
    good = ::close(fd) == 0 && good;
    if (good && ::rename(tempPath.c_str(), realPath.c_str()) == 0)
        return kResultOk;
    ::unlink(tempPath.c_str());
    return kResultFail;
}

CPFileWriter::CPFileWriter(const std::string& name, bool scrambleFile)
    : fileName(name), scramble(scrambleFile)
{
}

int32_t CPFileWriter::Write(const void* bytes, int32_t count)
{
    if (count < 0)
        return kResultFail;
    const auto* first = static_cast<const uint8_t*>(bytes);
    buffer.insert(buffer.end(), first, first + count);
    return kResultOk;
}

void CPFileWriter::WriteInt(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    Write(bytes, 4);
}

void CPFileWriter::WriteFloat(float value)
{
    WriteInt(std::bit_cast<int32_t>(value));
}

void CPFileWriter::WriteString(const std::string& text)
{
    WriteInt(static_cast<int32_t>(text.size()));
    Write(text.data(), static_cast<int32_t>(text.size()));
}

int32_t CPFileWriter::Save()
{
    const std::string path = plat::ResolvePath(fileName);
    if (!scramble)
        return WriteFileReplacing(path, buffer.data(), buffer.size());
    std::vector<uint8_t> scrambled = buffer;
    ScrambleBuffer(scrambled.data(), scrambled.size());
    return WriteFileReplacing(path, scrambled.data(), scrambled.size());
}
