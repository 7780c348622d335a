#pragma once

#include "platform/video/FileMultiplexes.h"
#include "platform/video/PacketReader.h"
#include "platform/video/StreamTiming.h"
#include "platform/video/VideoDecoding.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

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
// order); a picture ahead of the ones before is a jump only once the stream's next packet does
// not fill in behind it (pictures are stored reordered). In MPEG-TS files put together with
// `cat`, a stream's first packet where the next multiplex begins is a jump however its stamps
// step: a still that stood on over the join would hide it; and a jump within one multiplex,
// where no stream's count broke, is the stream's alone. Each jump is decided by the other
// stream's first packet after it in the file, wherever that one is stored (an encoder may store
// a recording's pictures after its sound):
// - It jumps too, onto a clock that agrees with this one's within kRecordingSeconds (a
//   recording's sound starts up to a couple of seconds from its picture): a join, whatever the
//   amounts. Both streams move from their jumps on by one offset, so that the later recording
//   starts where the earlier one ended, each stream keeping its place against the other.
// - It goes on: a jump of this stream alone (a gap in the sound, a still screen left out,
//   damage), left to the line's rules (StampLine). Packets of a recording without this stream,
//   stored beside a jump onto another clock far short of where it lands, tell nothing: the other
//   stream's own next jump does.
// - It jumps elsewhere, or there is none, where the other stream ended with the frames before the
//   jump and the jump goes back or further on than a gap (kNoSyncSeconds), or moving pictures
//   step on at all: a recording without the other stream begins, joined on alone; the other
//   stream, when it comes back at a later join, follows on from where that recording ended. A
//   step from a picture that alone begins where the other stream ended is that picture's own
//   length: the first still of a recording without the other stream, joined on at once on the
//   same clock.
// A jump that lands where the other stream's stamps already are is decided at once: from the
// recording before a join onto the clock the other stream was joined on, it joins the recording
// that stream is in; a step on within them (a gap, a picture of its own length) is alone. A
// stream whose first packet lies on a clock far from the other's (a recording whose sound a muxer
// stored before the last pictures of the one without sound before it) waits for that stream to
// come onto its clock; so does one read first whose first packet lies in a later multiplex than
// the other's (an MPEG-TS demuxer hands the last pictures of a recording out only once the next
// picture begins, a recording on). Within a recording joined on without the other stream, and in a
// stream played alone, only the stream's own frames tell: stills step on by their own lengths.
//
// Each reading of the file has a view of its own of where each stream's stamps have come to, in
// its order; the jumps and their decisions are the file's, whichever view meets them first. A
// jump that no view read beside the other stream (a slideshow stored after all its sound) follows
// the other stream's jump decided already from where their recording ended onto the same clock
// (see DecidedTwin).
class StampJoins
{
  public:
    static constexpr double kJumpSeconds = 0.25;
    // Pictures this far apart are stills, each shown until the next.
    static constexpr double kStillSeconds = 1.0;

    enum class Verdict
    {
        None,   // no jump
        Joined, // a join: the offset moves the stream on
        Alone,  // a jump of this stream alone, the other going on (or none played)
    };

    // The other stream's stamp read last before the stream's packet read last: its decoding
    // stamp, where it has one (NaN: none, or none near: the stream ran on more than
    // kNoSyncSeconds of its own after it, as beside pictures an encoder stored late), as the
    // file has it, with where that packet lay; OnJoinsTime moves it by the joins decided by then.
    struct Beside
    {
        double stamp = std::numeric_limits<double>::quiet_NaN();
        // How far from it the other stream's time may lie: a picture's decoding stamp leads the
        // pictures shown by their reordering, and a slideshow's next one lies seconds on.
        double reach = 0.0;
        int index = -1;
        FilePlace place;
    };

    using View = int;
    // A view of a new reading: of the file's start, or where the view `copyOf` has come to. A
    // reading that starts past where `copyOf` has come to (at a Matroska cue) knows only the
    // stream `keeps` from there: the others it takes up afresh at their next packets, and the
    // jumps of `keeps` it reads before then are blind (see Note).
    View NewView(View copyOf = -1, int keeps = -1);
    void DropView(View view);

    void Follow(int index, const StreamTiming& timing);
    void Unfollow(int index);

    // Notes the stream's packet read by the view's reading, lying at `place`.
    void Note(View view, int index, const AVPacket& packet, const FilePlace& place);
    // Notes where a multiplex begins in the file (see TsPesStarts::TakeMultiplexStarts): a
    // stream's first packet after it ends the recording before, however its stamps step.
    void NoteMultiplexStart(int64_t pos) { multiplexes.NoteStart(pos); }
    // Notes where a stream's count broke (see TsPesStarts::TakeCountBreaks): a multiplex may
    // begin there.
    void NoteCountBreak(int64_t pos) { multiplexes.NoteCountBreak(pos); }
    // Whether the stream's packet at `place` begins a jump not decided yet, and whose next packet
    // decides it (the stream's own, or the other's after it).
    bool Undecided(int index, const FilePlace& place) const;
    int WaitsOn(int index, const FilePlace& place) const;
    // Whether the stream the jump waits on reads on for itself by the time the jump is due: its
    // frames before it end no later than the jumping stream's did, or the stream begins apart
    // from that one (it needs its next packets as soon), or the jump goes onto another clock (a
    // recording the jumping stream is not in may lie before it, the other stream playing on
    // through it while this one has nothing to play), or the jump begins a multiplex after the
    // one that stream's frames read so far lie in (MPEG-TS recordings put together: its first
    // packet there decides the jump, read as its frames before run out, no later than a join
    // would start the recording there).
    bool OtherDueBy(int index, const FilePlace& place) const;
    // Whether the stream's packet at `place` is its first, on a clock apart from the others'
    // whose next packets decide it (see Jump::apart).
    bool BeginsApart(int index, const FilePlace& place) const;
    // Whether the view has read the stream's jump at `place`: the packets it reads next decide it.
    bool HasRead(View view, int index, const FilePlace& place) const;
    // Whether the jump was read blind (by `view`, or by any): only the views that know the other
    // stream decide it.
    bool Blind(int index, const FilePlace& place, View view = -1) const;
    // The jump is decided without the packet it waits on: the stream's own next one fills in
    // nothing behind it, and the other stream has none after it (or, for a jump read blind, went
    // on as far as anyone knows).
    void DecideWithout(int index, const FilePlace& place);
    // The stream's own next packet is out of reach: a jump that waited on it is taken as the
    // stream's own, still to be decided by the other stream's packets. False: it waited on none,
    // or was read blind (see DecideWithout).
    bool ConfirmWithout(int index, const FilePlace& place);
    // Seconds that the joins add to the stamps of the stream's packet at `place`.
    double OffsetAt(int index, const FilePlace& place) const;
    // What the stream's jump at `place` turned out to be (None: no jump there, or not yet).
    Verdict VerdictAt(int index, const FilePlace& place) const;
    Beside LastOfOther(View view, int index) const;
    // The beside stamp of the stream's packet at `place` on the joins' time (a join decided after
    // the packet was read moves it too); NaN where the joins moved the two apart: the other
    // stream's packet is of another recording, which a muxer stored beside this one by its own
    // clock, and tells nothing of this one's time.
    double OnJoinsTime(int index, const FilePlace& place, const Beside& beside) const;
    // Where the stream's frames read by the view end at the latest, in its own stamps' seconds
    // (minus infinity before any).
    double End(View view, int index) const;

  private:
    enum class Partner
    {
        Unknown,
        WentOn,
        Jumped,    // onto a clock that agrees
        Elsewhere, // onto a clock of its own, or none
    };

    // How a stream's frames ended before a jump: where they end by what they record, where the
    // last of them starts and, for pictures, their step and the longest of their recent steps;
    // and where the packet before the jump lay.
    struct Ending
    {
        double end = 0.0;
        double lastStart = 0.0;
        double pictureStep = 0.0;
        FilePlace place;
        double longestStep = 0.0;
    };

    // A jump of a stream, as the file holds it.
    struct Jump
    {
        // How the stream's frames before it ended (on its own stamps; the joins before it move
        // them from where its packet before lay), and its own stamp.
        Ending before;
        double firstStamp = 0.0;
        bool confirmed = false;
        // The same of the other stream's frames when it was read (none: that one had not begun).
        int otherIndex = -1;
        Ending otherBefore;
        Partner partner = Partner::Unknown;
        int partnerIndex = -1;
        FilePlace partnerPlace;
        // The jump that took this one as its partner.
        int heldByIndex = -1;
        FilePlace heldByPlace;
        Verdict verdict = Verdict::None;
        // Undone: the stream's next packet filled in behind it.
        bool undone = false;
        // The view that read it before it knew where the other stream had come to (-1: none).
        View blindIn = -1;
        // The stream's first packet, on a clock far from the other stream's: the start of a later
        // recording whose other stream lies further on in the file. Only that stream coming onto
        // its clock decides it.
        bool apart = false;
    };

    // Where a recording starts on its stream's clock, whether a join began it, and where its
    // frames had come to.
    struct Recording
    {
        double clockFrom = 0.0;
        bool joinedOn = false;
        double reach = 0.0;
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
        // The end is only the most a sound's packet may hold, its frames not learned yet.
        bool endBound = false;
        double lastStart = 0.0;
        double lastDecode = std::numeric_limits<double>::quiet_NaN();
        double lastStamp = std::numeric_limits<double>::quiet_NaN();
        FilePlace lastPlace;
        // Its stamp read before the last, and its stamp read last when another stream's packet
        // was read last.
        double stampBefore = std::numeric_limits<double>::quiet_NaN();
        double stampAtOther = std::numeric_limits<double>::quiet_NaN();
        // Its first stamp in the recording it is in, on its own clock, and whether a join began
        // that recording; or, taken up afresh outside the recording the reading it was copied
        // from knew it in, where the view took it up, its recording begun unseen before.
        double clockFrom = 0.0;
        bool joinedOn = false;
        bool beganUnseen = false;
        // Its first packet's stamp and where that packet lay.
        double firstStamp = 0.0;
        FilePlace firstPlace;
        // How many frames its pictures were seen reordered by.
        int reorderSeen = 0;
        // Its jump that waits on its next packet to be its own, seen by this view, and its jump
        // read last.
        bool unsure = false;
        FilePlace unsurePlace;
        bool jumped = false;
        FilePlace jumpedAt;
        // Taken up afresh at its next packet, which the view reads past where it knew it, and
        // that packet's stamp: what the stream did before it the view does not know.
        bool resumes = false;
        double resumedAt = std::numeric_limits<double>::quiet_NaN();
        // The recording the reading it was copied from knew it in.
        std::optional<Recording> copied;
    };

    using Tracks = std::map<int, Track>;

    using JumpKey = std::pair<int, FilePlace>;

    // What a reading has read: where each stream's stamps have come to, and the jumps it has
    // read, whose deciding packets are the ones it reads after them (a container such as MP4
    // hands packets out in another order than they lie in the file), with how many of the
    // stream's stamps its lengths had noted before the jump's.
    struct ViewState
    {
        Tracks tracks;
        std::map<JumpKey, size_t> jumpsRead;
    };

    enum class Step
    {
        On,
        Ahead, // ahead of where its frames end
        Back,  // back behind them
    };

    static Step StepOf(const Track& track, double stamp, double decode, double length);
    // Where the frames before the jump ended on the joins' time, and the other stream's then.
    double EndedAt(int index, const Jump& jump) const;
    double OtherEndedAt(const Jump& jump) const;
    static Ending EndingOf(const Track& track);
    Ending EndingBefore(int index, const Track& track, const FilePlace& place) const;
    static bool ChangesClock(const Jump& jump);
    static bool AfterRecordingWithout(const Jump& jump);
    // Where each of a recording's streams ended, on the joins' time (see StreamEnds), and where
    // the recording ends.
    std::pair<double, double> StreamEnds(int first, const Ending& firstEnding, int second,
                                         const Ending* secondEnding) const;
    double RecordingEnd(int first, const Ending& firstEnding, int second,
                        const Ending* secondEnding) const;
    double OuterBound(int a, double aBound, int b, double bBound, double outward) const;
    // Where the stream's frames end on the joins' time.
    double LineEnd(int index, const Track& track) const;
    bool Confirm(int index, Track& track, double stamp);
    bool LandsOnMovedOther(const Jump& jump) const;
    bool BeginsMultiplex(const FilePlace& place, const Jump& jump) const;
    void MeetOthers(View view, ViewState& state, int index, const Track& track,
                    const FilePlace& place, double stamp, Jump* jump);
    void PairBlind(int index, const FilePlace& place, Jump& jump);
    void MetBefore(const Tracks& tracks, int index, const FilePlace& place, Jump& jump);
    void PassBlind(View view, int index, const Track& track, double stamp);
    void EndBefore(const ViewState& state, int index, const Track& track, double stamp);
    void Pair(JumpKey waiting, int index, const FilePlace& place, Jump& jump);
    bool OnOthersClock(int index, Jump& jump, const FilePlace& place, bool ahead,
                       const Tracks& tracks);
    bool OnUnknownClock(int index, const Track& track) const;
    bool ApartFromOthers(int index, double stamp, const Tracks& tracks) const;
    bool BeginsBeforeApart(int index, const FilePlace& place, const Tracks& tracks) const;
    void StartApart(int index, const Track& track);
    bool BeginsWhereOtherLands(int index, const FilePlace& place, double stamp) const;
    const Track* FirstSeen(int index) const;
    const JumpKey* BeganWithoutOther(const JumpKey& key) const;
    // Whether the stream's first packet, as a reading has read it, lies after `place`.
    bool BeganAfter(int index, const FilePlace& place) const;
    // Whether both jumps are their streams' first packets in one multiplex.
    bool AtOneMultiplexStart(const Jump& a, const FilePlace& aAt, const Jump& b,
                             const FilePlace& bAt) const;
    void Resolve(const JumpKey& key);
    std::vector<JumpKey> UndecidedBefore(const JumpKey& key) const;
    void Decide(const JumpKey& key);
    const JumpKey* DecidedTwin(const JumpKey& key, const Jump& jump) const;
    void DecideElsewhere(const JumpKey& key, Jump& jump);
    void DecideAndRelease(const JumpKey& key);
    void Join(const JumpKey& first, const JumpKey* second);
    void Forget();
    static void JoinedOn(ViewState& state, int index, const FilePlace& place, double stamp);
    Jump* Find(int index, const FilePlace& place);
    const Jump* Find(int index, const FilePlace& place) const;

    std::map<int, StreamTiming> followed;
    std::map<View, ViewState> views;
    View nextView = 0;
    // For the file: every stream's jumps (the last kJumpsKept decided), the ones whose other
    // stream's first packet after them is not read yet, and the offset of each stream from a
    // place on.
    static constexpr size_t kJumpsKept = 4096;
    std::map<JumpKey, Jump> jumps;
    std::map<JumpKey, bool> open;
    // Jumps ready to be decided but for one before them (see UndecidedBefore).
    std::set<JumpKey> deferred;
    // The jumps DecideWithout has forced in its pass, one inside another's.
    std::set<JumpKey> forcing;
    std::map<int, std::map<FilePlace, double>> offsets;
    FileMultiplexes multiplexes;
};

} // namespace video_detail
} // namespace plat
