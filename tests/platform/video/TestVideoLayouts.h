#pragma once

// Video files made from random layouts of what players meet: parts of moving pictures or of
// slideshows (pictures seconds apart, or each of its own length), recordings joined with `cat` on
// clocks of their own, each part's sound starting up to 2 s after its picture or missing, music
// shorter or longer than the pictures, holes in the sound; in Matroska, MPEG-TS, MP4 (a join
// remuxed with its stamps copied) and AVI, over PCM, AAC or MP2. All are written as FFmpeg's
// tool writes them, through the writers beside this file. A seed names a layout, and the layout
// says itself in a line, so that a file that fails can be made again and read.

#include "platform/video/StampLine.h"
#include "platform/video/StreamTiming.h"
#include "tests/platform/video/TestToolFiles.h"
#include "tests/platform/video/TestVideoEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace videotest
{

// One part of a layout, in the order played.
struct LayoutPart
{
    enum Kind
    {
        kMoving,    // 25 pictures a second
        kSlideshow, // a picture every `every` seconds
        kOwnLengths // pictures of the lengths given, as a concat list has them
    };
    Kind kind = kMoving;
    int pictures = 0;
    int every = 1;
    std::vector<double> lengths;
    bool sound = true;
    // The sound starts this long after the part's first picture.
    double soundLate = 0.0;
    // The sound's length against the pictures' (the last part's only: a join's others end
    // with their pictures).
    double soundLonger = 0.0;
    std::vector<SoundGap> holes;
    // From the end of the part before to this part's first picture on the file's clock.
    double clockAfter = 0.0;
};

struct Layout
{
    uint32_t seed = 0;
    const char* container = "matroska";
    AVCodecID sound = AV_CODEC_ID_AAC;
    std::vector<LayoutPart> parts;

    // One line: "seed 7: mpegts aac; slideshow 4 x 12 s, sound 1.3 s late; +22 h: moving 6 s, no
    // sound".
    std::string Describe() const
    {
        std::ostringstream text;
        text.precision(6);
        text << "seed " << seed << ": " << container << " " << avcodec_get_name(sound);
        for (size_t at = 0; at < parts.size(); ++at)
        {
            const LayoutPart& part = parts[at];
            text << (at ? "; +" : "; ");
            if (at)
                text << part.clockAfter << " s: ";
            if (part.kind == LayoutPart::kMoving)
                text << "moving " << part.pictures / 25.0 << " s";
            else if (part.kind == LayoutPart::kSlideshow)
                text << "slideshow " << part.pictures << " x " << part.every << " s";
            else
            {
                text << "pictures of";
                for (const double length : part.lengths)
                    text << " " << length;
                text << " s";
            }
            if (!part.sound)
            {
                text << ", no sound";
                continue;
            }
            if (part.soundLate > 0.0)
                text << ", sound " << part.soundLate << " s late";
            if (part.soundLonger != 0.0)
                text << ", music " << part.soundLonger << " s "
                     << (part.soundLonger > 0 ? "longer" : "shorter");
            for (const SoundGap& hole : part.holes)
                text << ", hole " << hole.fromSeconds << "-" << hole.toSeconds << " s";
        }
        return text.str();
    }
};

// What a part holds end to end, in seconds.
inline double PartSeconds(const LayoutPart& part)
{
    if (part.kind == LayoutPart::kMoving)
        return part.pictures / 25.0;
    if (part.kind == LayoutPart::kSlideshow)
        return double(part.pictures * part.every);
    double seconds = 0.0;
    for (const double length : part.lengths)
        seconds += length;
    return seconds;
}

inline int PartPictures(const LayoutPart& part)
{
    return part.kind == LayoutPart::kOwnLengths ? static_cast<int>(part.lengths.size())
                                                : part.pictures;
}

// How long a part's last picture lasts.
inline double LastPictureSeconds(const LayoutPart& part)
{
    return part.kind == LayoutPart::kMoving      ? 0.04
           : part.kind == LayoutPart::kSlideshow ? part.every
                                                 : part.lengths.back();
}

// Whether the join before `part` is one that no player can tell: a remux (Matroska, MP4) keeps no
// multiplexes, and the pictures before it stand over the join as one picture of its own length
// would. The file then holds the stamps of one whose last picture lasts `clockAfter` seconds
// longer, its sound (if any) ending that much before it, joined on the same clock (a recording
// split in two), which plays as stamped. A still may so stand up to the longest a picture lasts;
// moving pictures without sound up to where stamps break, as a screen recorded without sound
// stores no picture while nothing moves.
inline bool KeepsNoMultiplexes(const Layout& layout)
{
    const std::string container = layout.container;
    return container == "matroska" || container == "mp4";
}

inline bool HiddenJoin(const Layout& layout, size_t part)
{
    using plat::video_detail::kLongestFrameSeconds;
    using plat::video_detail::StampLine;
    if (part == 0 || !KeepsNoMultiplexes(layout) || layout.parts[part].clockAfter <= 0.0)
        return false;
    const LayoutPart& before = layout.parts[part - 1];
    if (before.kind == LayoutPart::kMoving)
        return !before.sound && layout.parts[part].clockAfter <= StampLine::kNoSyncSeconds;
    return LastPictureSeconds(before) + layout.parts[part].clockAfter <= kLongestFrameSeconds;
}

// A place past which a file may be read two ways that its stamps cannot tell apart: from the
// layout's time `at` (its picture `firstPicture`) on, everything plays `shift` seconds from where
// the layout puts it.
struct HiddenStep
{
    double at = 0.0;
    size_t firstPicture = 0;
    double shift = 0.0;
};

// The layout's hidden steps, its pictures played at `pictureStamps` (by number): each join that
// HiddenJoin finds, as stamped; and, in a remux or single file of Matroska or MP4, each hole in
// a slideshow's sound whose next picture begins within kRecordingSeconds of where the sound comes
// back: its stamps are those of a join, the part before ending with its sound and the next one's
// sound starting that far from its picture, which a player may close.
inline std::vector<HiddenStep> HiddenSteps(const Layout& layout,
                                           const std::vector<double>& pictureStamps)
{
    std::vector<HiddenStep> steps;
    double start = 0.0;
    size_t first = 0;
    for (size_t at = 0; at < layout.parts.size(); ++at)
    {
        const LayoutPart& part = layout.parts[at];
        if (HiddenJoin(layout, at))
            steps.push_back({start, first, part.clockAfter});
        const size_t end = std::min(first + PartPictures(part), pictureStamps.size());
        const bool stills = KeepsNoMultiplexes(layout) && part.kind != LayoutPart::kMoving;
        for (const SoundGap& hole : part.holes)
        {
            const double from = start + part.soundLate + hole.fromSeconds;
            const double to = start + part.soundLate + hole.toSeconds;
            size_t next = first;
            while (next < end && !(pictureStamps[next] > from))
                ++next;
            if (!stills || next == end ||
                std::abs(pictureStamps[next] - to) > plat::video_detail::kRecordingSeconds)
                continue;
            const double joinedAt = std::min(pictureStamps[next], to);
            steps.push_back({joinedAt, next, from - joinedAt});
        }
        start += PartSeconds(part);
        first = end;
    }
    return steps;
}

// The layout a seed names.
inline Layout MakeLayout(uint32_t seed)
{
    TestRandom random(seed * 2654435761u + 1);
    const auto below = [&random](int count) { return random.Next() % count; };
    const auto tenths = [&random](double from, double to)
    { return std::round(random.Between(from, to) * 10) / 10; };
    Layout layout;
    layout.seed = seed;
    static const char* const kContainers[] = {"matroska", "mpegts", "mp4", "avi"};
    layout.container = kContainers[below(4)];
    const bool avi = layout.container == std::string("avi");
    // AVI holds no stamps to join on, and times its sound by bytes: one part, its sound from the
    // first picture on and whole.
    const int parts = avi ? 1 : 1 + below(3);
    // Joins are of MPEG-TS recordings, which carry AAC or MP2; PCM goes in Matroska and AVI.
    if (avi)
        layout.sound = below(2) ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_MP2;
    else if (parts == 1 && layout.container == std::string("matroska"))
    {
        static const AVCodecID kSounds[] = {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_AAC,
                                            AV_CODEC_ID_MP2};
        layout.sound = kSounds[below(3)];
    }
    else
        layout.sound = below(2) ? AV_CODEC_ID_AAC : AV_CODEC_ID_MP2;

    bool anySound = false;
    for (int at = 0; at < parts; ++at)
    {
        LayoutPart part;
        const int kind = below(3);
        if (kind == 0)
        {
            part.kind = LayoutPart::kMoving;
            part.pictures = 25 * (3 + below(6));
        }
        else if (kind == 1 || avi)
        {
            part.kind = LayoutPart::kSlideshow;
            part.pictures = 2 + below(4);
            part.every = 2 + below(24);
        }
        else
        {
            part.kind = LayoutPart::kOwnLengths;
            for (int picture = 2 + below(4); picture > 0; --picture)
                part.lengths.push_back(2 + below(24));
        }
        const bool last = at + 1 == parts;
        // Pictures of their own lengths keep their sound but at the end: without it, where such a
        // part ends is in no stamp its file keeps (its last picture records one frame's length),
        // so no player could know where the recording after it starts.
        part.sound = parts == 1 || below(4) != 0 || (last && !anySound) ||
                     (part.kind == LayoutPart::kOwnLengths && !last);
        anySound |= part.sound;
        if (part.sound && !avi)
            part.soundLate = below(2) ? tenths(0.0, 2.0) : 0.0;
        const double seconds = PartSeconds(part);
        if (part.sound && last && below(2))
            part.soundLonger = below(2) ? double(1 + below(20)) : -std::floor(seconds / 2);
        const double soundSeconds = seconds - part.soundLate + part.soundLonger;
        if (part.sound && !avi && soundSeconds > 6.0 && below(3) == 0)
        {
            const double from = tenths(1.5, soundSeconds - 4.5);
            part.holes.push_back({from, from + tenths(0.5, 3.0)});
        }
        if (at > 0)
        {
            // MP4 records each step between stamps in 32 bits of its track's time base, which a
            // join 22 hours on overflows at 90 kHz: its muxer cannot store it. Two such joins
            // carry MPEG-TS's clock (33 bits of 90 kHz) past its top, where the stamps a remux
            // copies go back: the tool stamps every packet after that at the time of the last
            // one before (its mend of decoding stamps that go back), so the Matroska it writes
            // no longer holds the recording's times.
            static const double kClocks[] = {0.0, 60.0, 3600.0, 22 * 3600.0};
            const int clock = below(6);
            const bool farBefore = std::any_of(layout.parts.begin(), layout.parts.end(),
                                               [](const LayoutPart& before)
                                               { return before.clockAfter == kClocks[3]; });
            const bool tooFar = layout.container == std::string("mp4") ||
                                (layout.container == std::string("matroska") && farBefore);
            part.clockAfter = clock == 3 && tooFar ? kClocks[2]
                              : clock < 4          ? kClocks[clock]
                              : clock == 4         ? tenths(1.0, 5000.0)
                              // Back into the part before, as recordings of one clock overlap:
                              // MPEG-TS only, since a remux raises the stamps that go back.
                              : layout.container == std::string("mpegts") ? -tenths(0.3, 2.0)
                                                                          : tenths(1.0, 5.0);
        }
        layout.parts.push_back(part);
    }
    return layout;
}

// A layout's part as the writer takes it: numbered 32 x 32 pictures (H.264 as the tool codes
// it; MPEG-4 in AVI, whose slideshows x264's reordering would misplace) over the marked tone,
// mono at 48 kHz.
inline VideoSpec PartSpec(const Layout& layout, const LayoutPart& part, const char* container)
{
    const bool avi = std::string(container) == "avi";
    const AVRational rate = part.kind == LayoutPart::kMoving      ? AVRational{25, 1}
                            : part.kind == LayoutPart::kSlideshow ? AVRational{1, part.every}
                                                                  : AVRational{25, 1};
    VideoSpec video =
        AsFFmpegEncodes(part.pictures, rate, 0.0, container, layout.sound, "veryfast", 1);
    video.x264Preset = part.kind == LayoutPart::kMoving ? "veryfast" : "medium";
    video.pictureSeconds = part.lengths;
    const double seconds = ContentSeconds(video);
    video.soundDelaySeconds = part.soundLate;
    video.soundGaps = part.holes;
    video.soundParts = {{48000, 1, seconds - part.soundLate + part.soundLonger}};
    if (!part.sound)
        video.soundParts.clear();
    if (avi)
    {
        video.pictureCodec = AV_CODEC_ID_MPEG4;
        video.x264Preset = nullptr;
        video.asFFmpegRuns = false;
        video.soundCoding.asFFmpegWrites = false;
    }
    return video;
}

// How long the layout's last picture lasts: its part's interval, or its own length.
inline double LastPictureSeconds(const Layout& layout)
{
    return LastPictureSeconds(layout.parts.back());
}

// How long the layout's last picture may last as its file tells it: the last picture of a concat
// list is recorded as lasting one frame (MP4, Matroska) or not at all (MPEG-TS), so a player can
// only take it to last as long as the shortest of the steps before it.
inline double LastPictureSecondsAtMost(const Layout& layout)
{
    const LayoutPart& last = layout.parts.back();
    if (last.kind != LayoutPart::kOwnLengths || last.lengths.size() < 2)
        return LastPictureSeconds(layout);
    const double shortest = *std::min_element(last.lengths.begin(), last.lengths.end() - 1);
    return std::max(last.lengths.back(), shortest);
}

// Writes the layout's file: one part in its container as it is; parts joined as MPEG-TS
// recordings with `cat`, remuxed with their stamps copied into Matroska or MP4 (`ffmpeg
// -probesize 2G -analyzeduration 2G -copyts -i joined.ts -c copy out.mkv`: without them the tool
// cannot copy a join whose pictures lie behind its sound). `played` answers
// what it holds played end to end.
inline bool WriteLayout(const std::string& path, const Layout& layout, WrittenVideo& played)
{
    if (layout.parts.size() == 1)
    {
        const VideoSpec video = PartSpec(layout, layout.parts[0], layout.container);
        if (!WriteVideo(path, video, played))
            return false;
        played.soundSeconds += video.soundDelaySeconds;
        return true;
    }
    std::vector<JoinedRecording> recordings;
    double stampedAt = 0.0;
    for (const LayoutPart& part : layout.parts)
    {
        const VideoSpec video = PartSpec(layout, part, "mpegts");
        if (!recordings.empty())
            stampedAt += ContentSeconds(recordings.back().video) + part.clockAfter;
        recordings.push_back({video, stampedAt});
    }
    const bool ts = std::string(layout.container) == "mpegts";
    const std::string joined = ts ? path : path + ".ts";
    if (!WriteJoined(joined, recordings, played))
        return false;
    if (ts)
        return true;
    StreamCopy how;
    how.copyTimestamps = true;
    how.container = layout.container;
    how.probeWhole = true;
    return CopyStreams(joined, path, how);
}

} // namespace videotest
