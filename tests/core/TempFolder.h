/*
 * Gives a test its own uniquely named directory under the system's temporary path; names passed to
 * its methods are relative to that root.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder for a file test, removed with everything in it when the test ends.
class TempFolder
{
  public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brelockcore.XXXXXX").string();
        // mkdtemp fills in the six X characters in place, so the pattern must be a writable string
        // and holds the real name afterwards.
        if (::mkdtemp(pattern.data()))
            root = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code form reports file-system errors without throwing out of a destructor.
        std::filesystem::remove_all(root, ignored);
    }

    std::string Path(const std::string& relative) const { return (root / relative).string(); }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = root / relative;
        // An ofstream does not create missing directories.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string Read(const std::string& relative) const
    {
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // The order is unspecified, and subfolders are listed but not entered.
        for (const auto& entry : std::filesystem::directory_iterator(root))
            names.push_back(entry.path().filename().string());
        return names;
    }

  private:
    std::filesystem::path root;
};
