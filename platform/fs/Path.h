#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plat
{
// Whether a file name stays inside the game folder, or the game folder it is put under: a
// relative path that never climbs with a ".." step. A rooted name, one with a drive or scheme
// (':') and an empty one are refused, and so is one holding a NUL byte, which the file system
// would cut short there and so open another file.
bool IsGameFileName(std::string_view name);

// Maps a game file name ("Data\Meshes\Car.RDF") to the real path on disk: backslashes
// become slashes and each component is matched without regard to case, the given spelling
// first, then each other spelling in turn until the whole path is found. A component that
// does not exist keeps its spelling, so the answer also names files to create.
// Every game file is opened through here, so names that data files and scripts give cannot
// leave the game folder (the current folder): a name that climbs with a ".." step or holds a
// drive, a scheme or a NUL byte is reported (SetRefusedNameReport) and answers the empty path,
// which names no file. A full path is taken as the program's own, with the same checks.
std::string ResolvePath(const std::string& gameName);

// The same mapping for a path the program's user gave (a host's command line, the launcher's
// own folder), which may lie anywhere.
std::string ResolveGivenPath(const std::string& path);

// Told each name ResolvePath refuses; none by default. Answers the report it replaces.
using RefusedNameReport = std::function<void(const std::string& name)>;
RefusedNameReport SetRefusedNameReport(RefusedNameReport report);

bool IsDirectory(const std::string& realPath);
bool IsRegularFile(const std::string& realPath);
} // namespace plat
