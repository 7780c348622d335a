#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// One file per fuzzing process for readers that take a path; it is rewritten for every input
// and removed when the process ends.
class FuzzTempFile
{
  public:
    explicit FuzzTempFile(const std::string& name)
        : path("/tmp/brelock_" + name + "_fuzz_" + std::to_string(::getpid()))
    {
    }
    ~FuzzTempFile() { std::remove(path.c_str()); }
    FuzzTempFile(const FuzzTempFile&) = delete;
    FuzzTempFile& operator=(const FuzzTempFile&) = delete;

    // False when the file could not be written whole.
    bool Write(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

    const std::string path;
};
