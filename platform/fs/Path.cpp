#include "platform/fs/Path.h"

#include <algorithm>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace plat
{
namespace
{
// Candidate paths one lookup may try when folders hold several spellings of a name: far more
// than any real game folder needs, and a stop for one made to hold very many.
constexpr int kMaxCandidates = 64;

RefusedNameReport& RefusalReport()
{
    static RefusedNameReport report;
    return report;
}

std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path)
    {
        if (c == '/' || c == '\\')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part.push_back(c);
    }
    parts.push_back(part);
    return parts;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entries of the folder other than `wanted` itself whose names equal it without regard
// to case, in byte order, so the answer never depends on directory order.
std::vector<std::string> OtherSpellings(const std::string& folder, const std::string& wanted)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir))
    {
        if (::strcasecmp(entry->d_name, wanted.c_str()) == 0 && wanted != entry->d_name)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Depth first over the spellings of each component, the given one first, then the others in
// turn: the first path that exists in full wins, so a "DATA" made beside "Data" hides no file
// of either. When none exists the answer is the first that got deepest, the rest spelled as
// given, so it also names a file to create in the folder that exists.
class CaseSearch
{
  public:
    explicit CaseSearch(std::vector<std::string> components) : parts(std::move(components)) {}

    std::string Run()
    {
        // A rooted name starts at the root, not in the current folder.
        const bool rooted = parts.size() > 1 && parts[0].empty();
        const std::string start = rooted ? "/" : "";
        if (Descend(start, rooted ? 1 : 0))
            return found;
        std::string path = deepest;
        for (size_t i = deepestIndex; i < parts.size(); ++i)
            if (!parts[i].empty())
                path = Join(path, parts[i]);
        return path;
    }

  private:
    // `path` exists (or is the current folder); the components from `index` on follow it.
    bool Descend(const std::string& path, size_t index)
    {
        if (index == parts.size())
        {
            found = path;
            return true;
        }
        const std::string& part = parts[index];
        if (part.empty())
            return Descend(path, index + 1);
        if (part == "." || part == "..")
            return Descend(Join(path, part), index + 1);
        if (!reachedAny || index > deepestIndex)
        {
            reachedAny = true;
            deepest = path;
            deepestIndex = index;
        }
        const std::string given = Join(path, part);
        if (Exists(given) && Try(given, index))
            return true;
        for (const std::string& spelling : OtherSpellings(path, part))
            if (Try(Join(path, spelling), index))
                return true;
        return false;
    }

    bool Try(const std::string& candidate, size_t index)
    {
        if (candidatesLeft == 0)
            return false;
        --candidatesLeft;
        return Descend(candidate, index + 1);
    }

    std::vector<std::string> parts;
    int candidatesLeft = kMaxCandidates;
    std::string found;
    bool reachedAny = false;
    std::string deepest;
    size_t deepestIndex = 0;
};

// Full paths are the program's own and its user's (names from data files always come after a
// game folder), so in them only a climb, a drive or scheme and a NUL byte are refused.
bool StaysInGameFolder(const std::string& name)
{
    const size_t start = name.find_first_not_of("/\\");
    return start == std::string::npos || IsGameFileName(std::string_view(name).substr(start));
}
} // namespace

bool IsGameFileName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

RefusedNameReport SetRefusedNameReport(RefusedNameReport report)
{
    return std::exchange(RefusalReport(), std::move(report));
}

std::string ResolvePath(const std::string& gameName)
{
    // An empty name names nothing; it must not become the root folder.
    if (gameName.empty())
        return {};
    // A name from a data file or a script must not reach a file outside the game: refused, it
    // names no file, like a missing one.
    if (!StaysInGameFolder(gameName))
    {
        if (RefusalReport())
            RefusalReport()(gameName);
        return {};
    }
    return ResolveGivenPath(gameName);
}

std::string ResolveGivenPath(const std::string& path)
{
    return CaseSearch(SplitComponents(path)).Run();
}

bool IsDirectory(const std::string& realPath)
{
    struct stat info;
    return ::stat(realPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& realPath)
{
    struct stat info;
    return ::stat(realPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace plat
