#pragma once

#include <string>

namespace plat
{
// Maps a game file name ("Data\Meshes\Car.RDF") to the real path on disk: backslashes
// become slashes and each component is matched without regard to case. A component
// that does not exist keeps its spelling, so the answer also names files to create.
std::string ResolvePath(const std::string& gameName);

bool IsDirectory(const std::string& realPath);
bool IsRegularFile(const std::string& realPath);
} // namespace plat
