/*
 * Tells whether two places in a file lie in the same multiplex, by comparing the latest noted
 * position at or before each of them in two bounded, sorted sets.
 */
#include "platform/video/FileMultiplexes.h"

#include <iterator>

namespace plat
{
namespace video_detail
{
namespace
{
// Noting a position twice adds nothing. Past the limit the smallest position is dropped, which
// need not be the one noted first.
void Keep(std::set<int64_t>& places, int64_t pos, size_t kept)
{
    places.insert(pos);
    if (places.size() > kept)
        places.erase(places.begin());
}

// The latest of `places` at or before `pos` (-1: none).
int64_t LatestUpTo(const std::set<int64_t>& places, int64_t pos)
{
    const auto next = places.upper_bound(pos);
    return next == places.begin() ? -1 : *std::prev(next);
}
} // namespace

void FileMultiplexes::NoteStart(int64_t pos)
{
    Keep(starts, pos, kKept);
}

void FileMultiplexes::NoteCountBreak(int64_t pos)
{
    Keep(countBreaks, pos, kKept);
}

int64_t FileMultiplexes::Begun(const FilePlace& after, const FilePlace& upTo) const
{
    if (!after.Known() || !upTo.Known())
        return -1;
    const int64_t latest = LatestUpTo(starts, upTo.pos);
    return latest > after.pos ? latest : -1;
}

bool FileMultiplexes::InOne(const FilePlace& a, const FilePlace& b) const
{
    return !a.Known() || !b.Known() || LatestUpTo(starts, a.pos) == LatestUpTo(starts, b.pos);
}

bool FileMultiplexes::SurelyInOne(const FilePlace& before, const FilePlace& at) const
{
    // Breaks forgotten may have lain between the two.
    if (starts.empty() || !before.Known() || !at.Known() ||
        (countBreaks.size() >= kKept && before.pos < *countBreaks.begin()))
        return false;
    // With a break at 500, places 200 and 400 pass, while 200 and 600 fail because 500 lies after
    // 200. No break at all gives -1, which passes too.
    return Begun(before, at) < 0 && LatestUpTo(countBreaks, at.pos) <= before.pos;
}

} // namespace video_detail
} // namespace plat
