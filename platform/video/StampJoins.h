#pragma once

#include "platform/video/PacketReader.h"
#include "platform/video/StreamTiming.h"
#include "platform/video/VideoDecoding.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace plat
{
namespace video_detail
{

// Where a file's recordings were joined end to end (files put together with `cat`, or remuxed
// with their stamps copied): the one place that decides it, once for the file, for every stream
// played.
//
// A stream's stamps jump where a packet lies further from the ones before it than any frame or
// reordering of the stream explains (kJumpSeconds past them, or that far back in decoding
// order). A jump is a join when the other stream played jumps too at the same place in the file,
// whatever the amounts (each recording on its own clock): its packet read next after the jump
// jumps as well. Both streams then move from their jumps on by one offset, so that the later
// recording starts where the earlier one ended, each stream keeping its place against the other
// (its sound 0-2 s from its picture, as it was recorded). A jump where the other stream ended
// together with the stream's frames before it, and has no packet for kWindowSeconds of the stream
// after it, begins a recording without that stream: it is joined too, and the other stream, when
// it comes back at a later join, follows on from where the recording without it ended.
// A jump from the recording before a join onto the clock the other stream was joined on (a
// recording whose pictures an encoder stored after its sound) joins the recording that stream is
// in: the stream takes that one's offset.
// A jump of one stream alone (a gap in the sound, a still screen left out, damage) is left to the
// line's rules (StampLine), which learn from the verdict whether the other stream went on.
//
// Each reading of the file has a view of its own of where the streams' stamps have come to, in
// its order; the first view to reach a jump decides it for the file, and the others take that
// decision when they reach the same place.
class StampJoins
{
  public:
    static constexpr double kJumpSeconds = 0.25;
    static constexpr double kWindowSeconds = 10.0;
    static constexpr double kEndedTogetherSeconds = 3.0;

    enum class Verdict
    {
        None,   // no jump
        Joined, // a join: the offset moves the stream on
        Alone,  // a jump of this stream alone, the other going on (or none played)
    };

    // The other stream's stamp read last before the stream's packet read last, on the joins'
    // time: its decoding stamp, where it has one (NaN: none, or none near: the stream ran on more
    // than kNoSyncSeconds of its own after it, as beside pictures an encoder stored late).
    struct Beside
    {
        double stamp = std::numeric_limits<double>::quiet_NaN();
        // How far from it the other stream's time may lie: a picture's decoding stamp leads the
        // pictures shown by their reordering, and a slideshow's next one lies seconds on.
        double reach = 0.0;
    };

    using View = int;
    // A view of a new reading: of the file's start, or where the view `copyOf` has come to.
    View NewView(View copyOf = -1);
    void DropView(View view);

    void Follow(int index, const StreamTiming& timing);
    void Unfollow(int index);

    // Notes the stream's packet read by the view's reading, lying at `place`.
    void Note(View view, int index, const AVPacket& packet, const FilePlace& place);
    // Whether the stream's packet at `place` begins a jump that no view has decided yet.
    bool Undecided(int index, const FilePlace& place) const;
    // The view's undecided jumps are decided as if the other stream's next packet were not
    // there: its reading can hold on no further.
    void Settle(View view);
    // Seconds that the joins add to the stamps of the stream's packet at `place`.
    double OffsetAt(int index, const FilePlace& place) const;
    // What the stream's jump at `place` turned out to be (None: no jump there).
    Verdict VerdictAt(int index, const FilePlace& place) const;
    Beside LastOfOther(View view, int index) const;
    // Where the stream's frames read by the view end at the latest, in its own stamps' seconds
    // (minus infinity before any).
    double End(View view, int index) const;

  private:
    struct Jump
    {
        FilePlace place;
        // Where the stream's frames before it ended, on the joins' time and on its own, and its
        // own stamp.
        double endedAt = 0.0;
        double rawEnd = 0.0;
        double firstStamp = 0.0;
        // A picture's stamp ahead of its frames is a jump only once the stream's next packet does
        // not fill in behind it: pictures are stored reordered (B-frames).
        bool confirmed = false;
    };

    // What the other stream's packet read next after a jump did.
    enum class Partner
    {
        Unknown,
        WentOn,
        Jumped,
    };

    struct Pending
    {
        Jump jump;
        Partner partner = Partner::Unknown;
        int partnerIndex = -1;
        Jump partnerJump;
    };

    struct Track
    {
        explicit Track(const StreamTiming& timing) : timing(timing), lengths(timing) {}

        StreamTiming timing;
        FrameLengths lengths;
        bool started = false;
        // Where its frames so far end at the latest, its decoding stamp read last, its stamp
        // read last and where that packet lay.
        double end = 0.0;
        double lastDecode = std::numeric_limits<double>::quiet_NaN();
        double lastStamp = std::numeric_limits<double>::quiet_NaN();
        FilePlace lastPlace;
        // Its first stamp in the recording it is in, on its own clock, and whether a join began
        // that recording.
        double clockFrom = 0.0;
        bool joinedOn = false;
        // Its stamp read before the last, and its stamp read last when another stream's packet
        // was read last.
        double stampBefore = std::numeric_limits<double>::quiet_NaN();
        double stampAtOther = std::numeric_limits<double>::quiet_NaN();
        std::optional<Pending> pending;
        // The stream whose pending jump holds this one's as its partner, until this one's is
        // confirmed.
        int parkedIn = -1;
        // How many frames its pictures were seen reordered by.
        int reorderSeen = 0;
    };

    using Tracks = std::map<int, Track>;

    enum class Step
    {
        On,
        Ahead, // ahead of where its frames end
        Back,  // back behind them
    };

    static Step StepOf(const Track& track, double stamp, double decode, double length);
    static bool FillsIn(const Jump& jump, double stamp);
    static void LearnReordering(Track& track, const Jump& jump, double stamp);
    // Where the stream's frames end on the joins' time.
    double LineEnd(int index, const Track& track) const;
    void Join(int first, const Jump& firstJump, int second, const Jump* secondJump,
              Tracks& tracks);
    void Confirm(int index, Track& track, double stamp, Tracks& tracks);
    bool MeetOthers(int index, const Jump* jump, Tracks& tracks);
    bool JoinsOthersRecording(int index, const Jump& jump, Tracks& tracks);
    std::optional<Pending> TakePending(Track& track, Tracks& tracks);
    void Resolve(int index, Tracks& tracks);
    void Decide(int index, Track& track, Tracks& tracks);
    void Decided(int index, const FilePlace& place, Verdict verdict);
    void ForgetDecided(Tracks& tracks);

    std::map<int, StreamTiming> followed;
    std::map<View, Tracks> views;
    View nextView = 0;
    // For the file: the offset of each stream from a place on, and the verdicts of its jumps.
    std::map<int, std::map<FilePlace, double>> offsets;
    std::map<std::pair<int, FilePlace>, Verdict> verdicts;
};

} // namespace video_detail
} // namespace plat
