#pragma once

#include "platform/video/VideoDecoding.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace plat
{
namespace video_detail
{

// A picture lasts until the next one's stamp, up to this: a step further is a break in the
// stamps, however the file vouches for it.
constexpr double kLongestFrameSeconds = 3600.0;
// The shortest a frame lasts.
constexpr double kShortestFrameSeconds = 1.0 / 1000.0;

// The longest sound an MPEG-TS or MPEG-PS packet (a PES) holds, as muxers write them.
constexpr double kLongestPesSeconds = 1.0;

// How far a recording's sound may start or end from its picture, as it was recorded.
constexpr double kRecordingSeconds = 3.0;

// Where a stream's last picture ends, shown from `start` for its own `length`, beside another
// stream whose frames end at `otherEnd` (minus infinity: none). What a last picture records, or
// its stream's step, is no measure of it: it lasts until the other stream ends where that one
// runs past its start by no more than two of its lengths and the sound's lag behind its picture
// (a picture of its own length, music that ends after the pictures), else its own length (a
// slideshow without sound, pictures cut short).
double LastPictureEnd(double start, double length, double otherEnd);

// What a stream's frames are as its file declares them, found once when the file is opened: the
// one place that the readers, the joins, the lines and the players ask.
struct StreamTiming
{
    bool picture = false;
    double timeBase = 0.0;
    // How many frames a picture's stamps may lead the ones decoded after it by (B-frames).
    int reorderFrames = 0;
    // How long a frame lasts by the declared rate (0: not declared).
    double declaredLength = 0.0;
    // Where the file says the stream ends, in its seconds (infinity: not said), and where its
    // last packet lies by the file's index, in the formats whose index lists every packet (AVI,
    // MP4; -1: not said).
    double declaredEnd = std::numeric_limits<double>::infinity();
    int64_t lastIndexedPos = -1;
    // Where the stream's last packet lies, where the index holds as many packets as the stream
    // declares: a reading that has taken it has had the stream whole (-1: not known).
    int64_t lastPacketPos = -1;
    // Sound in AVI: its stamps are counts of bytes or chunks over rates the header declares,
    // which writers get wrong; they place the start only.
    bool stampsPlaceStartOnly = false;
    // MPEG-TS and MPEG-PS hand a packet out only once the next one of its stream begins: packets
    // of other streams that lie after it in the file may be read before it.
    bool handedOutLate = false;
    // How many of its frames such a demuxer may still hold when it hands out another stream's
    // packet stored after them: the one whose packet the next has not closed yet, and the one
    // its parser holds until the next frame begins.
    static constexpr int kFramesHeldBack = 2;

    static StreamTiming Of(const AVFormatContext& file, int index);
};

// How long a stream's frames last, as its stamps show and its packets record: the one place that
// says it. A picture's step is learned from its stamps (a slideshow's 12 s, whatever rate its
// stream declares); what a packet records is believed where the stamps do not belie it.
class FrameLengths
{
  public:
    explicit FrameLengths(const StreamTiming& timing) : timing(timing) {}

    // Notes a packet's stamp (NaN: none) and the length it records (0: none), in the file's
    // order, and answers how long it lasts: what it records, unless that is more than twice what
    // the packet before it recorded (an MP4 records a gap in its streams as the length of the
    // frame before it) or, for a picture, than twice the longest step between the recent stamps,
    // or the usual (0 for a sound's frame without a stamp before its frames are learned).
    double Note(double stamp, double recorded);
    // Whether the stamps belied the length the packet noted last records, and with it the lengths
    // the pictures before it recorded alike.
    bool RecordedBelied() const { return recordedBelied; }
    // How many pictures' stamps have been noted.
    size_t Noted() const { return noted; }
    // A join began a new recording at the picture noted `first`: its step is learned from there
    // on, not from the other clock's stamps before it.
    void ForgetBefore(size_t first);
    // Notes a decoded frame's stamp and recorded length, in the order frames are shown: whether
    // the lengths its frames record are the steps between their stamps.
    void NoteShown(double stamp, double recorded);
    // How long the stream's frames usually last.
    double Usual() const;
    // Whether that is a frame's length: not yet, for a sound that learns it from its stamps,
    // before two of them.
    bool KnowsFrames() const;
    // How long a picture lasts that has none after it: the step between the two latest stamps on
    // the line (a slideshow's pictures after others' of another length), else the usual.
    double LastStep() const;
    // The longest step between the recent stamps in their order on the line (0 before two): how
    // long a slideshow's stills have lasted.
    double LongestStep() const;
    // How long a decoded frame lasts that records `recorded`, when the next one's stamp is not at
    // hand: what it records, unless the stream's stamps belie the lengths its frames record
    // (MPEG-2 in MPEG-TS records the rate it can code, while a slideshow's stamps lie 12 s apart),
    // when the stamps' step holds.
    double Of(double recorded) const;

  private:
    // The recent stamps a picture's step is learned from: more than its reordering spans.
    static constexpr size_t kStampsKept = 8;

    bool LearnsFromStamps() const;
    double LearnedStep() const;
    template <typename Visit> void ForEachStep(Visit visit) const;

    StreamTiming timing;
    std::vector<double> stamps;
    // How many frames each of `stamps` begins: a sound's stamped packet and the ones without a
    // stamp after it (a PES that FFmpeg's parser splits into frames).
    std::vector<int> framesFrom;
    size_t noted = 0;
    double lastRecorded = 0.0;
    double usualRecorded = 0.0;
    bool recordedBelied = false;
    // The frame shown last, and how many of the recorded lengths of the frames shown before it
    // were and were not their steps.
    double shownStamp = std::numeric_limits<double>::quiet_NaN();
    double shownRecorded = 0.0;
    int recordedSteps = 0;
    int beliedSteps = 0;
};

} // namespace video_detail
} // namespace plat
