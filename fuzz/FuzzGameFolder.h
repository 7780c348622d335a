#pragma once

#include "fuzz/FuzzArguments.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

// A game folder of the fuzzing process's own, made current for the readers that look their
// files up by game name ("Data\Clouds\..."); it is removed when the process ends. A target
// that uses it gets the fuzzer's paths resolved at start, before the folder is made current.
class FuzzGameFolder
{
  public:
    explicit FuzzGameFolder(const std::string& name)
        : root(Base() / ("brelock_" + name + "_fuzz_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);
    }
    ~FuzzGameFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(root.parent_path(), ignored);
        std::filesystem::remove_all(root, ignored);
    }
    FuzzGameFolder(const FuzzGameFolder&) = delete;
    FuzzGameFolder& operator=(const FuzzGameFolder&) = delete;

    // Writes the bytes as the file of that path under the folder; false when it fails.
    bool Write(const std::string& relative, const uint8_t* data, size_t size) const
    {
        const std::filesystem::path path = root / relative;
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

    const std::filesystem::path root;

  private:
    // Every input is written out, so the folder lives in memory where the system offers it.
    static std::filesystem::path Base()
    {
        std::error_code ignored;
        return std::filesystem::is_directory("/dev/shm", ignored)
                   ? std::filesystem::path("/dev/shm")
                   : std::filesystem::temp_directory_path();
    }
};

// Defined here, once for each target that moves into its folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzArguments::MakePathsAbsolute(argc, argv);
    return 0;
}
