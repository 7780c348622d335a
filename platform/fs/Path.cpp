#include "platform/fs/Path.h"

#include <algorithm>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace plat
{
namespace
{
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

// The entry of the folder whose name equals the wanted one without regard to case.
// When several match, the smallest name wins, so the answer never depends on
// directory order.
std::string MatchInFolder(const std::string& folder, const std::string& wanted)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return wanted;
    std::string best;
    while (dirent* entry = ::readdir(dir))
    {
        if (::strcasecmp(entry->d_name, wanted.c_str()) == 0 &&
            (best.empty() || entry->d_name < best))
            best = entry->d_name;
    }
    ::closedir(dir);
    return best.empty() ? wanted : best;
}
} // namespace

std::string ResolvePath(const std::string& gameName)
{
    // An empty name names nothing; it must not become the root folder.
    if (gameName.empty())
        return {};
    std::vector<std::string> parts = SplitComponents(gameName);
    std::string path;
    bool missing = false;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string& part = parts[i];
        if (i == 0 && part.empty())
        {
            path = "/";
            continue;
        }
        if (part.empty() || part == "." || part == "..")
        {
            if (!part.empty())
                path += (path.empty() || path.back() == '/' ? "" : "/") + part;
            continue;
        }
        std::string candidate =
            path.empty() || path.back() == '/' ? path + part : path + "/" + part;
        if (!missing && !Exists(candidate))
        {
            std::string matched = MatchInFolder(path, part);
            candidate = path.empty() || path.back() == '/' ? path + matched : path + "/" + matched;
            missing = !Exists(candidate);
        }
        path = candidate;
    }
    return path;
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
