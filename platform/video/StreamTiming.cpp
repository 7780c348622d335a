#include "platform/video/StreamTiming.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace plat
{
namespace video_detail
{
namespace
{

// "H:MM:SS.fraction" in seconds, read the same in every locale; negative when it is not one.
double ClockSeconds(const std::string& text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    for (int* part : {&hours, &minutes})
    {
        const auto read = std::from_chars(at, end, *part);
        if (read.ec != std::errc() || read.ptr == end || *read.ptr != ':' || *part < 0)
            return -1.0;
        at = read.ptr + 1;
    }
    const auto read = std::from_chars(at, end, seconds);
    if (read.ec != std::errc() || read.ptr != end || !(seconds >= 0.0))
        return -1.0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// Where the file says the stream ends, in its seconds: its duration from its start, or
// Matroska's DURATION tag ("00:05:00.021000000"); infinity where it says nothing.
double DeclaredEnd(const AVStream& stream)
{
    const double base = av_q2d(stream.time_base);
    const double start =
        stream.start_time != AV_NOPTS_VALUE ? static_cast<double>(stream.start_time) * base : 0.0;
    if (stream.duration > 0)
        return start + static_cast<double>(stream.duration) * base;
    const AVDictionaryEntry* tag = Av().av_dict_get(stream.metadata, "DURATION", nullptr, 0);
    const double tagged = tag ? ClockSeconds(tag->value) : -1.0;
    return tagged >= 0.0 ? start + tagged : std::numeric_limits<double>::infinity();
}

// Where the stream's last packet lies in the file by the file's index, in the formats whose index
// lists every packet (AVI, MP4); -1 where it does not tell. The index is in the order of the
// stamps, which an MP4 of joined recordings need not store its packets in: the furthest entry.
int64_t LastIndexedPos(const AVFormatContext& file, const AVStream& stream)
{
    const char* name = file.iformat->name;
    const bool everyPacket = std::strcmp(name, "avi") == 0 || std::strstr(name, "mp4") != nullptr;
    const int entries = everyPacket ? Av().avformat_index_get_entries_count(&stream) : 0;
    int64_t furthest = -1;
    for (int at = 0; at < entries; ++at)
        furthest = std::max(
            furthest, Av().avformat_index_get_entry(const_cast<AVStream*>(&stream), at)->pos);
    return furthest;
}

} // namespace

StreamTiming StreamTiming::Of(const AVFormatContext& file, int index)
{
    const AVStream& stream = *file.streams[index];
    const AVCodecParameters& codec = *stream.codecpar;
    StreamTiming timing;
    timing.picture = codec.codec_type == AVMEDIA_TYPE_VIDEO;
    timing.timeBase = av_q2d(stream.time_base);
    timing.reorderFrames = timing.picture ? std::max(codec.video_delay, 0) : 0;
    if (timing.picture && stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0)
        timing.declaredLength = av_q2d(av_inv_q(stream.avg_frame_rate));
    else if (!timing.picture && codec.frame_size > 0 && codec.sample_rate > 0)
        timing.declaredLength = static_cast<double>(codec.frame_size) / codec.sample_rate;
    if (!(timing.declaredLength >= kShortestFrameSeconds &&
          timing.declaredLength <= kLongestFrameSeconds))
        timing.declaredLength = 0.0;
    timing.declaredEnd = DeclaredEnd(stream);
    timing.lastIndexedPos = LastIndexedPos(file, stream);
    if (timing.lastIndexedPos >= 0 && stream.nb_frames > 0 &&
        Av().avformat_index_get_entries_count(&stream) == stream.nb_frames)
        timing.lastPacketPos = timing.lastIndexedPos;
    timing.stampsPlaceStartOnly = !timing.picture && std::strcmp(file.iformat->name, "avi") == 0;
    timing.handedOutLate = std::strcmp(file.iformat->name, "mpegts") == 0 ||
                           std::strcmp(file.iformat->name, "mpeg") == 0;
    return timing;
}

double LastPictureEnd(double start, double length, double otherEnd)
{
    return otherEnd > start && otherEnd <= start + 2.0 * length + kRecordingSeconds
               ? otherEnd
               : start + length;
}

// A sound that declares no length and whose packets record none (an MPEG-TS stream created mid-file,
// whose packets FFmpeg hands out a PES each) learns it as a picture does.
bool FrameLengths::LearnsFromStamps() const
{
    return timing.picture || (timing.declaredLength == 0.0 && usualRecorded == 0.0);
}

double FrameLengths::Note(double stamp, double recorded)
{
    const bool stamped = std::isfinite(stamp);
    recordedBelied = false;
    if (LearnsFromStamps() && stamped)
    {
        if (stamps.size() == kStampsKept)
        {
            stamps.erase(stamps.begin());
            framesFrom.erase(framesFrom.begin());
        }
        stamps.push_back(stamp);
        framesFrom.push_back(1);
        ++noted;
    }
    else if (LearnsFromStamps() && !timing.picture && !framesFrom.empty())
        ++framesFrom.back();
    if (!(recorded >= kShortestFrameSeconds && recorded <= kLongestFrameSeconds))
        // Until a sound's frames are learned, its stamped packet's length holds the frames after
        // it.
        return stamped || KnowsFrames() ? Usual() : 0.0;
    const bool gapRecorded = lastRecorded > 0.0 && recorded > 2.0 * lastRecorded;
    lastRecorded = recorded;
    // Pictures that all record one length, more than twice as long as any step between their
    // stamps, record a rate guessed over the whole file (a Matroska remux of recordings joined
    // with a slideshow: a default length of 2 s over pictures 0.04 s apart).
    const double longest = timing.picture ? LongestStep() : 0.0;
    recordedBelied = longest > 0.0 && recorded > 2.0 * longest;
    if (gapRecorded || recordedBelied)
        return Usual();
    usualRecorded = recorded;
    return recorded;
}

void FrameLengths::ForgetBefore(size_t first)
{
    const size_t keptFrom = noted - stamps.size();
    const auto forgotten = static_cast<std::ptrdiff_t>(
        first > keptFrom ? std::min(first - keptFrom, stamps.size()) : 0);
    stamps.erase(stamps.begin(), stamps.begin() + forgotten);
    framesFrom.erase(framesFrom.begin(), framesFrom.begin() + forgotten);
}

// Visits the steps between the recent stamps, in their order on the line. Asked for every packet
// read: the stamps are sorted in place on the stack, with nothing allocated.
template <typename Visit> void FrameLengths::ForEachStep(Visit visit) const
{
    std::array<double, kStampsKept> sorted;
    sorted.fill(std::numeric_limits<double>::infinity());
    std::copy(stamps.begin(), stamps.end(), sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    for (size_t at = 1; at < stamps.size(); ++at)
        visit(sorted[at] - sorted[at - 1]);
}

// The least step between the recent stamps in their order on the line; 0 before two. A sound's
// is a frame's: the step from a stamp to the next over the frames it begins.
double FrameLengths::LearnedStep() const
{
    double least = 0.0;
    const auto take = [&least](double step)
    {
        if (step >= kShortestFrameSeconds && (least == 0.0 || step < least))
            least = step;
    };
    if (timing.picture)
        ForEachStep(take);
    else
        for (size_t at = 1; at < stamps.size(); ++at)
            take((stamps[at] - stamps[at - 1]) / framesFrom[at - 1]);
    return least <= kLongestFrameSeconds ? least : 0.0;
}

double FrameLengths::LongestStep() const
{
    double longest = 0.0;
    ForEachStep(
        [&longest](double step)
        {
            if (step <= kLongestFrameSeconds)
                longest = std::max(longest, step);
        });
    return longest;
}

// Asked for every packet read: the two latest stamps are found in one pass, with no copy.
double FrameLengths::LastStep() const
{
    if (timing.picture && stamps.size() >= 2)
    {
        double latest = -std::numeric_limits<double>::infinity();
        double before = latest;
        for (const double stamp : stamps)
            if (stamp > latest)
            {
                before = latest;
                latest = stamp;
            }
            else if (stamp > before)
                before = stamp;
        const double step = latest - before;
        if (step >= kShortestFrameSeconds && step <= kLongestFrameSeconds)
            return step;
    }
    return Usual();
}

bool FrameLengths::KnowsFrames() const
{
    return !LearnsFromStamps() || LearnedStep() > 0.0;
}

double FrameLengths::Usual() const
{
    if (LearnsFromStamps())
    {
        if (const double step = LearnedStep(); step > 0.0)
            return step;
        // Its first step is no jump: packets a PES each hold up to a PES's sound.
        if (!timing.picture)
            return kLongestPesSeconds;
    }
    if (usualRecorded > 0.0)
        return usualRecorded;
    if (timing.declaredLength > 0.0)
        return timing.declaredLength;
    return 1.0 / 25.0;
}

void FrameLengths::NoteShown(double stamp, double recorded)
{
    const double step = stamp - shownStamp;
    if (shownRecorded > 0.0 && step >= kShortestFrameSeconds)
        ++(std::abs(shownRecorded - step) <= step / 2.0 ? recordedSteps : beliedSteps);
    shownStamp = stamp;
    shownRecorded = recorded;
}

double FrameLengths::Of(double recorded) const
{
    if (!(recorded >= kShortestFrameSeconds && recorded <= kLongestFrameSeconds))
        return Usual();
    const double step = timing.picture ? LearnedStep() : 0.0;
    return step > 0.0 && beliedSteps > recordedSteps ? step : recorded;
}

} // namespace video_detail
} // namespace plat
