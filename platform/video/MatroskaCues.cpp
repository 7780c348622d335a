/*
 * Reads the track list and the cue index of a Matroska file without walking through its clusters.
 * ReadMatroskaIndex checks the EBML header, steps over the segment's first elements to learn where
 * the tracks and cues lie, and loads each of them whole. ForEachChild then walks the loaded bytes,
 * with callbacks that pick out the wanted fields and skip the rest. Damaged or missing parts yield
 * an empty index rather than an error, and `bytesRead` grows by all that was read on the way.
 */
#include "platform/video/MatroskaCues.h"

#include <cerrno>
#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace plat
{
namespace video_detail
{
namespace
{
// The IDs are written with their length marker, as Number returns them, so they can be compared
// directly.
constexpr uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kSeekHead = 0x114D9B74;
constexpr uint32_t kSeek = 0x4DBB;
constexpr uint32_t kSeekId = 0x53AB;
constexpr uint32_t kSeekPosition = 0x53AC;
constexpr uint32_t kCues = 0x1C53BB6B;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kTrackType = 0x83;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kCuePoint = 0xBB;
constexpr uint32_t kCueTime = 0xB3;
constexpr uint32_t kCueTrackPositions = 0xB7;
constexpr uint32_t kCueTrack = 0xF7;
constexpr uint32_t kCueClusterPosition = 0xF1;
// The segment's elements looked through for the seek head and the cues, before its clusters.
constexpr int kTopElementsSeen = 16;
// Bounds on what a damaged file can make us read.
constexpr uint64_t kLargestSeekHead = 64 * 1024;
constexpr uint64_t kLargestTracks = 1024 * 1024;
constexpr uint64_t kLargestCues = 64 * 1024 * 1024;
// No stored size can equal this: the longest size has eight bytes and at most 56 bits of value.
constexpr uint64_t kUnknownSize = ~0ull;

struct Element
{
    uint32_t id = 0;
    uint64_t size = 0;
    // Where its data begins, from the start of what it was read from.
    uint64_t dataAt = 0;
};

// An EBML number: its first byte's leading zeros say how many bytes follow. An ID keeps its
// length marker; a size does not, and all ones is a size not known.
std::optional<uint64_t> Number(const uint8_t* bytes, size_t have, size_t& used, bool isId)
{
    // A zero first byte has no marker bit, and the loop below relies on finding one.
    if (have == 0 || bytes[0] == 0)
        return std::nullopt;
    size_t length = 1;
    while (!(bytes[0] & (0x80 >> (length - 1))))
        ++length;
    // The limit of four bytes for an ID is what lets ElementAt narrow it to 32 bits without loss.
    if (length > have || (isId && length > 4))
        return std::nullopt;
    // As a size, the bytes 40 02 have length 2; the mask 3F clears the marker and the value is 2.
    // As an ID, 4D BB stays 4DBB.
    uint64_t value = isId ? bytes[0] : bytes[0] & (0xFF >> length);
    // The single byte FF as a size leaves 7F, which equals FF shifted right by one, so it counts
    // as unknown.
    bool allOnes = value == (0xFFull >> length);
    for (size_t at = 1; at < length; ++at)
    {
        value = (value << 8) | bytes[at];
        allOnes = allOnes && bytes[at] == 0xFF;
    }
    used = length;
    return !isId && allOnes ? kUnknownSize : value;
}

std::optional<Element> ElementAt(const uint8_t* bytes, size_t have)
{
    size_t idLength = 0;
    size_t sizeLength = 0;
    const auto id = Number(bytes, have, idLength, true);
    const auto size = id ? Number(bytes + idLength, have - idLength, sizeLength, false)
                         : std::nullopt;
    if (!size)
        return std::nullopt;
    // The two lengths together give where the data begins, counted from `bytes`; File::ElementAt
    // turns that into a place in the file.
    return Element{static_cast<uint32_t>(*id), *size, idLength + sizeLength};
}

uint64_t Unsigned(const uint8_t* bytes, uint64_t size)
{
    // Big-endian: the bytes 01 02 give 258. An empty value gives 0, and bytes after the eighth are
    // ignored.
    uint64_t value = 0;
    for (uint64_t at = 0; at < size && at < 8; ++at)
        value = (value << 8) | bytes[at];
    return value;
}

class File
{
  public:
    // A failed open leaves a negative descriptor. Read then gets nothing and returns false, so
    // ReadMatroskaIndex ends with an empty index.
    explicit File(const std::string& path) : descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~File()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // True means that at least one byte came, not that all did; a caller that needs the whole must
    // compare the size of `into`. A request for zero bytes returns false.
    bool Read(uint64_t at, size_t size, std::vector<uint8_t>& into, uint64_t& counted) const
    {
        into.resize(size);
        size_t done = 0;
        while (descriptor >= 0 && done < size)
        {
            const ssize_t read = pread(descriptor, into.data() + done, size - done,
                                       static_cast<off_t>(at + done));
            // A signal can interrupt the read before any data came; the same range is then asked
            // for again.
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                break;
            done += static_cast<size_t>(read);
        }
        counted += done;
        into.resize(done);
        return done > 0;
    }

    std::optional<Element> ElementAt(uint64_t at, uint64_t& counted) const
    {
        std::vector<uint8_t> head;
        // Twelve bytes hold the longest head, an ID of four and a size of eight. Near the end of
        // the file fewer may come, and Number checks against what is there.
        if (!Read(at, 12, head, counted))
            return std::nullopt;
        // The member function hides the free one of the same name, so the namespace has to be
        // given.
        auto element = video_detail::ElementAt(head.data(), head.size());
        if (element)
            element->dataAt += at;
        return element;
    }

  private:
    int descriptor;
};

// Calls `each` with every child of the element whose data is `bytes`.
template <typename Each> void ForEachChild(const uint8_t* bytes, uint64_t size, Each each)
{
    uint64_t at = 0;
    while (at < size)
    {
        const auto child = ElementAt(bytes + at, static_cast<size_t>(size - at));
        // The order of the tests matters: `dataAt` is known to fit before it is subtracted, so the
        // unsigned difference cannot wrap. A child that overruns its parent ends the walk, and
        // those already passed on stay.
        if (!child || child->size == kUnknownSize || child->dataAt > size - at ||
            child->size > size - at - child->dataAt)
            return;
        each(child->id, bytes + at + child->dataAt, child->size);
        // A head takes at least two bytes, so the walk moves forward even over empty children.
        at += child->dataAt + child->size;
    }
}

// Where the seek head puts the elements `wanted` (from the segment's data).
void SeekPositions(const std::vector<uint8_t>& seekHead, uint32_t wanted,
                   std::optional<uint64_t>& position)
{
    ForEachChild(seekHead.data(), seekHead.size(),
                 [&](uint32_t id, const uint8_t* data, uint64_t size)
                 {
                     if (id != kSeek)
                         return;
                     // Both fields are gathered before they are judged, so they may come in either
                     // order.
                     uint64_t seekId = 0;
                     std::optional<uint64_t> at;
                     ForEachChild(data, size,
                                  [&](uint32_t childId, const uint8_t* value, uint64_t length)
                                  {
                                      if (childId == kSeekId)
                                          seekId = Unsigned(value, length);
                                      else if (childId == kSeekPosition)
                                          at = Unsigned(value, length);
                                  });
                     // An entry without a position is ignored. If several entries name the same
                     // element the last one wins, and if none does `position` keeps its value.
                     if (seekId == wanted && at)
                         position = at;
                 });
}

std::vector<MatroskaTrack> TracksOf(const std::vector<uint8_t>& tracks)
{
    std::vector<MatroskaTrack> found;
    ForEachChild(tracks.data(), tracks.size(),
                 [&found](uint32_t id, const uint8_t* data, uint64_t size)
                 {
                     if (id != kTrackEntry)
                         return;
                     MatroskaTrack track;
                     ForEachChild(data, size,
                                  [&track](uint32_t childId, const uint8_t* value, uint64_t length)
                                  {
                                      if (childId == kTrackNumber)
                                          track.number = Unsigned(value, length);
                                      else if (childId == kTrackType)
                                          track.type = Unsigned(value, length);
                                  });
                     // An entry lacking a number or type is still added, with that field as
                     // MatroskaTrack initializes it.
                     found.push_back(track);
                 });
    return found;
}

// A cue point's place for one track: its track and its cluster.
std::optional<MatroskaCue> TrackPositionOf(const uint8_t* data, uint64_t size, uint64_t segmentData)
{
    MatroskaCue cue;
    bool placed = false;
    ForEachChild(data, size,
                 [&](uint32_t id, const uint8_t* value, uint64_t length)
                 {
                     if (id == kCueTrack)
                         cue.track = Unsigned(value, length);
                     else if (id == kCueClusterPosition)
                     {
                         // The stored position counts from the segment's data, the result from the
                         // start of the file: with data at 52, a stored 4096 becomes 4148.
                         cue.clusterPos = static_cast<int64_t>(segmentData + Unsigned(value, length));
                         // A sum too large for the signed type turns negative, and the cue is then
                         // dropped.
                         placed = cue.clusterPos >= 0;
                     }
                 });
    return placed ? std::optional<MatroskaCue>(cue) : std::nullopt;
}

void AddCuePoint(const uint8_t* data, uint64_t size, uint64_t segmentData,
                 std::vector<MatroskaCue>& cues)
{
    // The time may follow the track positions, so those wait in `tracks` until the whole point is
    // read. A point with time 5 and two tracks gives two cues, both with time 5.
    std::optional<uint64_t> time;
    std::vector<MatroskaCue> tracks;
    ForEachChild(data, size,
                 [&](uint32_t id, const uint8_t* value, uint64_t length)
                 {
                     if (id == kCueTime)
                         time = Unsigned(value, length);
                     else if (id == kCueTrackPositions)
                         if (const auto cue = TrackPositionOf(value, length, segmentData))
                             tracks.push_back(*cue);
                 });
    // Without a time, or with one that does not fit the signed field, the whole point is left out.
    if (!time || *time > static_cast<uint64_t>(INT64_MAX))
        return;
    for (MatroskaCue& cue : tracks)
    {
        cue.time = static_cast<int64_t>(*time);
        cues.push_back(cue);
    }
}

std::vector<MatroskaCue> CuesOf(const std::vector<uint8_t>& cues, uint64_t segmentData)
{
    std::vector<MatroskaCue> found;
    ForEachChild(cues.data(), cues.size(),
                 [&](uint32_t id, const uint8_t* data, uint64_t size)
                 {
                     if (id == kCuePoint)
                         AddCuePoint(data, size, segmentData, found);
                 });
    return found;
}

// Reads the top element `id` at `at` whole, if it is no larger than `largest`.
bool ReadElement(const File& file, uint64_t at, uint32_t id, uint64_t largest,
                 std::vector<uint8_t>& data, uint64_t& bytesRead)
{
    // The ID check catches a seek head that points at something else. The size is tested before
    // any memory is taken for it, which also refuses an unknown size, and the last comparison
    // refuses a file that ends too early.
    const auto element = file.ElementAt(at, bytesRead);
    return element && element->id == id && element->size <= largest &&
           file.Read(element->dataAt, static_cast<size_t>(element->size), data, bytesRead) &&
           data.size() == element->size;
}

} // namespace

MatroskaIndex ReadMatroskaIndex(const std::string& path, uint64_t& bytesRead)
{
    const File file(path);
    const auto header = file.ElementAt(0, bytesRead);
    // The segment is found by stepping over the header, which needs a known size. The segment's
    // own size may be unknown, as only the start of its data is used.
    if (!header || header->id != kEbmlHeader || header->size == kUnknownSize)
        return {};
    const auto segment = file.ElementAt(header->dataAt + header->size, bytesRead);
    if (!segment || segment->id != kSegment)
        return {};
    // The seek head lies among the segment's first elements, before its clusters.
    std::optional<uint64_t> cuesAt;
    // Both places count from the segment's data, as the seek head stores them, so one met directly
    // in the loop is converted to the same base.
    std::optional<uint64_t> tracksAt;
    uint64_t at = segment->dataAt;
    for (int seen = 0; seen < kTopElementsSeen && !(cuesAt && tracksAt); ++seen)
    {
        const auto element = file.ElementAt(at, bytesRead);
        // A cluster ends the search, and so does an element of unknown size, because the next one
        // could not be found.
        if (!element || element->id == kCluster || element->size == kUnknownSize)
            break;
        if (element->id == kCues)
            cuesAt = at - segment->dataAt;
        else if (element->id == kTracks)
            tracksAt = at - segment->dataAt;
        else if (element->id == kSeekHead && element->size <= kLargestSeekHead)
        {
            std::vector<uint8_t> seekHead;
            if (file.Read(element->dataAt, static_cast<size_t>(element->size), seekHead,
                          bytesRead))
            {
                SeekPositions(seekHead, kCues, cuesAt);
                SeekPositions(seekHead, kTracks, tracksAt);
            }
        }
        at = element->dataAt + element->size;
    }
    MatroskaIndex index;
    std::vector<uint8_t> data;
    if (!cuesAt || !tracksAt ||
        !ReadElement(file, segment->dataAt + *tracksAt, kTracks, kLargestTracks, data, bytesRead))
        return {};
    // The tracks are taken out before the next read, which reuses `data` for the cues.
    index.tracks = TracksOf(data);
    if (!ReadElement(file, segment->dataAt + *cuesAt, kCues, kLargestCues, data, bytesRead))
        return {};
    index.cues = CuesOf(data, segment->dataAt);
    return index;
}

} // namespace video_detail
} // namespace plat
