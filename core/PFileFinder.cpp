/*
 * Finds a file by scanning one folder for names that match a wildcard pattern. FindFirst splits
 * the pattern at its last slash, resolves the folder part and tests each entry against the rest
 * with MatchesWildcard. It reads the folder to the end, since the smallest match may come last.
 */
#include "core/PFileFinder.h"

#include "core/PResult.h"
#include "platform/fs/Path.h"

#include <dirent.h>

namespace
{
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

// Greedy match with one backtrack point: linear in practice, never recursive.
bool MatchesWildcard(const std::string& pattern, const std::string& name)
{
    size_t p = 0;
    size_t n = 0;
    // Holds the position of the latest '*'; starN is where the text after that star was last
    // tried.
    size_t starP = std::string::npos;
    size_t starN = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            starP = p++;
            starN = n;
        }
        else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n])))
        {
            ++p;
            ++n;
        }
        else if (starP != std::string::npos)
        {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. For "*ab" and "aab", 'b' fails against the second 'a', so the retry starts at
            // index 1 and succeeds.
            p = starP + 1;
            n = ++starN;
        }
        else
            return false;
    }
    // Stars left over at the end match the empty run.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

CPFileFinder::CPFileFinder(const std::string& searchPattern) : pattern(searchPattern) {}

int32_t CPFileFinder::FindFirst()
{
    foundName.clear();
    const size_t slash = pattern.find_last_of("\\/");
    const std::string folder =
        slash == std::string::npos ? "." : plat::ResolvePath(pattern.substr(0, slash + 1));
    std::string wanted = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // Taken literally, "*.*" would miss names without a dot.
    if (wanted == "*.*")
        wanted = "*";
    if (wanted.empty())
        return plat::kFail;

    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return plat::kFail;
    std::string best;
    bool found = false;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !MatchesWildcard(wanted, name))
            continue;
        // This comparison is by character code, unlike the match itself, so "B.tga" comes before
        // "a.tga".
        if (!found || name < best)
            best = name;
        found = true;
    }
    ::closedir(dir);
    if (!found)
        return plat::kFail;
    foundName = best;
    return plat::kOk;
}
