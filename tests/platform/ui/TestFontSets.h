#pragma once

// The font sets the real-window tests run under. A window must look the same whatever fonts a
// machine has, so each window test runs once per set, its program seeing only that set's
// folder through a fontconfig file of the test's own.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>

namespace testfonts
{
struct FontSet
{
    const char* name;
    const char* folder;
    const char* family; // what every family without a font of its own falls back to
    const char* package;
};

inline const FontSet kFontSets[] = {
    {"DejaVu", "/usr/share/fonts/truetype/dejavu", "DejaVu Sans", "fonts-dejavu-core"},
    {"Noto", "/usr/share/fonts/truetype/noto", "Noto Sans", "fonts-noto-core"},
};

// Names the set in test names and messages.
inline void PrintTo(const FontSet& set, std::ostream* out)
{
    *out << set.name;
}

// Writes the set's fontconfig file below the build folder (the scanned fonts are cached beside
// it for the next test) and answers "FONTCONFIG_FILE=..." for the program's environment.
inline std::string ConfigVariable(const FontSet& set)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(BRELOCK_BINARY_DIR) / "test-fonts";
    fs::create_directories(folder);
    const fs::path config = folder / (std::string(set.name) + ".conf");
    // Written under a name of this process's own, then renamed: tests run side by side.
    const fs::path pending = config.string() + "." + std::to_string(::getpid());
    {
        std::ofstream out(pending, std::ios::trunc);
        out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
            << "<fontconfig>\n  <dir>" << set.folder << "</dir>\n  <cachedir>"
            << (folder / "cache").string() << "</cachedir>\n"
            << "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>"
            << set.family << "</string></edit></match>\n</fontconfig>\n";
    }
    fs::rename(pending, config);
    return "FONTCONFIG_FILE=" + config.string();
}

// Why the set cannot be used on this machine, or empty when it can.
inline std::string Missing(const FontSet& set)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(set.folder, ignored))
        return {};
    return std::string(set.folder) + " is missing: scripts/setup installs " + set.package;
}
} // namespace testfonts
