#include "platform/fs/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat
{
namespace
{
// What one lookup may spend on other spellings when folders hold several spellings of a name:
// one to look at a spelling, found or not, and one more to go on through it. Far more than any
// real game folder needs, and a stop for one made to hold very many: 128 spellings that lead
// nowhere, or 64 that each start a descent of their own.
// Going down along the given spelling is free, and so is the first other spelling of a step
// whose given one is missing, so a name found by its first spellings never runs out.
// The ceiling, with B this budget and N the name's steps: at most B / 2 + 1 descents, so at
// most (B / 2 + 1) * N steps are entered, each a look at its given spelling and perhaps a
// listing of its folder and a look at its first other spelling: at most (B + 2) * N + B looks
// and (B / 2 + 1) * N listings. A look is a statx, and for a link also a readlink and, the
// first time its text is met in that folder by that path, a statx that follows it; a listing
// is an opendir and a read of every entry of the folder. Each of these calls walks the whole
// path so far and follows every link on it, not only a last one: up to 4096 bytes of path and
// 40 links of up to 4095 bytes each, some 84,000 folders. So a lookup makes at most
// 455 * N + 384 walks, and a walk through 40 links of 4 KB takes about 6 ms here (one through
// one such link about 0.15 ms; PathBench LinksOnThePath): with links like that on its path a
// lookup of a 10-step name can take half a minute.
constexpr int kSpellingBudget = 128;

RefusedNameReport& RefusalReport()
{
    static RefusedNameReport report;
    return report;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The steps a path takes, in order. Empty components (doubled or trailing separators) and "."
// steps name the folder they are in and are dropped, so a name padded with any number of "./"
// costs no more than the plain one.
std::vector<std::string_view> NamedSteps(std::string_view path)
{
    std::vector<std::string_view> steps;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string_view step = path.substr(start, end - start);
        if (!step.empty() && step != ".")
            steps.push_back(step);
        start = end + 1;
    }
    return steps;
}

void AppendStep(std::string& path, std::string_view step)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    path.append(step);
}

// The entries of the folder other than `wanted` itself whose names equal it without regard
// to case, in byte order, so the answer never depends on directory order. Only the first
// `limit` are kept, the most a lookup can still look at, so a folder holding thousands of
// spellings is neither sorted nor copied whole.
std::vector<std::string> OtherSpellings(const std::string& folder, const std::string& wanted,
                                        size_t limit)
{
    // A heap with the greatest name kept on top while reading.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir))
    {
        const std::string_view name = entry->d_name;
        if (::strcasecmp(entry->d_name, wanted.c_str()) != 0 || name == wanted)
            continue;
        if (names.size() < limit)
        {
            names.emplace_back(name);
            std::push_heap(names.begin(), names.end());
        }
        else if (limit > 0 && name < names.front())
        {
            std::pop_heap(names.begin(), names.end());
            names.back() = name;
            std::push_heap(names.begin(), names.end());
        }
    }
    ::closedir(dir);
    std::sort_heap(names.begin(), names.end());
    return names;
}

// Depth first over the spellings of each step, the given one first, then the others in turn:
// the first path that exists in full wins, so a "DATA" made beside "Data" hides no file of
// either. When none exists the answer is the first that got deepest, the rest spelled as
// given, so it also names a file to create in the folder that exists.
// The descent keeps one path string and a stack of steps, each knowing where its folder's
// path ends, so time and memory grow with the name's length, not with its square. A folder
// where the rest of the name was not found is remembered by its identity, so another spelling
// or a link that leads to it again is passed over at once: many spellings linked to one deep
// folder make it searched once.
class CaseSearch
{
  public:
    explicit CaseSearch(std::string_view path)
        : parts(NamedSteps(path)), folderItself(path.empty() ? "" : ".")
    {
        // A rooted name starts at the root, not in the current folder.
        if (!path.empty() && IsSeparator(path.front()))
            current = "/";
        steps.reserve(parts.size());
    }

    std::string Run()
    {
        size_t index = 0;
        while (index < parts.size())
        {
            if (!EnterStep(index) && !NextSpelling())
                return MissingPath();
            index = steps.size();
        }
        // Nothing but "." steps: the name is the current folder.
        return current.empty() ? folderItself : current;
    }

  private:
    // A real folder, whichever spelling or link led to it, as the kernel walks it: its mount
    // with its device and inode. What lies below a folder and where ".." leads from it depend
    // on the mount too (mounts attach to a folder in one mount; ".." from a mount's root goes to
    // where that mount is mounted), so one folder bind-mounted at two places is two folders.
    // Mount 0 where the kernel does not tell it (before Linux 5.8), and then the two are taken
    // for one. Not known for the folder the search starts in, nor after a ".." step, which is
    // never looked at.
    struct Folder
    {
        uint64_t mount = 0;
        dev_t device = 0;
        uint64_t inode = 0;
        bool known = false;
    };

    struct Step
    {
        size_t folderLength = 0;
        // The folder the step's spelling now taken reached.
        Folder reached;
        // The looks that had run out of links when the step was entered.
        size_t walksOutOfLinksBefore = 0;
        bool othersListed = false;
        std::vector<std::string> others;
        size_t nextOther = 0;
        // Where the links in the step's folder lead, by their text. The path the folder was
        // walked by decides that, ".." steps, mounts and the kernel's count of links followed
        // included, and it stays the same while the step is on the stack; so the answers go with
        // the step, and no other path to the same folder can be given them.
        std::map<std::string, Folder> linkTargets;
    };

    // Takes the step's given spelling when it exists, else its first other one (a ".." step
    // always goes through).
    bool EnterStep(size_t index)
    {
        const std::string_view part = parts[index];
        Step& step = steps.emplace_back();
        step.folderLength = current.size();
        step.walksOutOfLinksBefore = walksOutOfLinks;
        if (part != "..")
            NoteDepth(index);
        AppendStep(current, part);
        if (part == "..")
            return true;
        if (CanGoOn(index))
            return true;
        current.resize(step.folderLength);
        return TakeOtherSpelling(index, true);
    }

    // Backs up to the nearest step with a spelling left and takes it; false when none is left
    // or the budget is spent.
    bool NextSpelling()
    {
        while (!steps.empty() && !budgetSpent)
        {
            const size_t index = steps.size() - 1;
            current.resize(steps.back().folderLength);
            if (current.size() < deepest.size())
                deepestOnPath = false;
            if (parts[index] != ".." && TakeOtherSpelling(index, false))
                return true;
            if (budgetSpent)
                return false;
            // Every spelling of the step has been tried: the rest is not in this folder, unless
            // a walk below it ran out of links, which a way to the folder through fewer may not.
            if (walksOutOfLinks == steps.back().walksOutOfLinksBefore)
                NoteDeadEnd(index);
            steps.pop_back();
        }
        return false;
    }

    // Takes the step's next other spelling that can go on; the first one looked at is free
    // when `firstIsFree`, each other costs one from the budget, found or not, and one more
    // when the search goes on through it.
    bool TakeOtherSpelling(size_t index, bool firstIsFree)
    {
        Step& step = steps[index];
        if (!step.othersListed)
        {
            // The first may be free; the budget pays for the rest.
            step.others = OtherSpellings(current, std::string(parts[index]),
                                         static_cast<size_t>(spellingsLeft) + 1);
            step.othersListed = true;
        }
        bool free = firstIsFree;
        while (step.nextOther < step.others.size())
        {
            if (!free && !SpendFromBudget())
                return false;
            AppendStep(current, step.others[step.nextOther++]);
            // Going on costs again: it starts a descent of its own.
            if (CanGoOn(index))
                return free || SpendFromBudget();
            free = false;
            current.resize(step.folderLength);
        }
        return false;
    }

    bool SpendFromBudget()
    {
        if (spellingsLeft == 0)
        {
            budgetSpent = true;
            return false;
        }
        --spellingsLeft;
        return true;
    }

    // Whether the spelling just taken for step `index` exists and, when it is a folder, is not
    // one where the rest of the name was already searched in vain.
    bool CanGoOn(size_t index)
    {
        Folder folder;
        if (!Identify(steps[index], folder) ||
            deadEnds.count({folder.mount, folder.device, folder.inode, index + 1}) != 0)
            return false;
        steps[index].reached = folder;
        return true;
    }

    // What the spelling just taken for `step` names, whichever links lead there; false when
    // nothing.
    bool Identify(Step& step, Folder& found)
    {
        struct statx info;
        if (!LookAt(AT_SYMLINK_NOFOLLOW, info))
            return false;
        if (S_ISLNK(info.stx_mode))
            return FollowLink(step, found);
        found = FolderOf(info);
        return true;
    }

    // A link is followed once for each text met in the step's folder: following one can walk
    // thousands of folders in the kernel, and a folder of spellings all linked the same way
    // would make the search pay that for each.
    bool FollowLink(Step& step, Folder& found)
    {
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<size_t>(length) == text.size())
            return Follow(found);
        text.resize(static_cast<size_t>(length));
        auto [target, added] = step.linkTargets.try_emplace(std::move(text));
        if (added)
            Follow(target->second);
        found = target->second;
        return found.known;
    }

    bool Follow(Folder& found)
    {
        struct statx info;
        if (!LookAt(0, info))
            return false;
        found = FolderOf(info);
        return true;
    }

    // An lstat or a stat that also tells the mount; automounts are left alone, as those leave
    // them.
    bool LookAt(int flags, struct statx& info)
    {
        if (::statx(AT_FDCWD, current.c_str(), flags | AT_NO_AUTOMOUNT,
                    STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) == 0)
            return true;
        // The kernel follows at most 40 links in one walk, so what a walk finds depends on how
        // many it met on the way to the folder, not on the folder alone.
        if (errno == ELOOP)
            ++walksOutOfLinks;
        return false;
    }

    static Folder FolderOf(const struct statx& info)
    {
        const uint64_t mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
        return {mount, makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, true};
    }

    // Notes the folder step `index` is taken in as one where the rest of the name is not.
    void NoteDeadEnd(size_t index)
    {
        if (index == 0)
            return;
        const Folder& folder = steps[index - 1].reached;
        if (folder.known)
            deadEnds.insert({folder.mount, folder.device, folder.inode, index});
    }

    // Remembers the existing folder where the descent first reached step `index`, when no
    // earlier path got as deep. It usually extends the last one, so it is appended to, not
    // copied.
    void NoteDepth(size_t index)
    {
        if (reachedAny && index <= deepestIndex)
            return;
        reachedAny = true;
        deepestIndex = index;
        if (deepestOnPath)
            deepest.append(current, deepest.size());
        else
            deepest = current;
        deepestOnPath = true;
    }

    std::string MissingPath() const
    {
        std::string path = deepest;
        for (size_t i = deepestIndex; i < parts.size(); ++i)
            AppendStep(path, parts[i]);
        return path;
    }

    std::vector<std::string_view> parts;
    std::string folderItself;
    std::string current;
    std::vector<Step> steps;
    // Folders searched in vain for the name from a step on, with that step.
    std::set<std::tuple<uint64_t, dev_t, uint64_t, size_t>> deadEnds;
    // Looks that failed because their walk met too many links.
    size_t walksOutOfLinks = 0;
    int spellingsLeft = kSpellingBudget;
    bool budgetSpent = false;
    bool reachedAny = false;
    bool deepestOnPath = true;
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
    return CaseSearch(path).Run();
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
