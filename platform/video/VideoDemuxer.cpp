#include "platform/video/VideoDemuxer.h"

#include "platform/video/VideoResult.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace plat
{
namespace video_detail
{
Result VideoDemuxer::Open(const std::string& realPath)
{
    path = realPath;
    bounds = GetVideoReaderBounds();
    const Result opened = main.reader.Open(realPath, {}, bounds.blockBytes);
    if (Failed(opened))
        return opened;
    AVFormatContext* file = main.reader.Format();
    if (std::strstr(file->iformat->name, "matroska"))
        matroska = ReadMatroskaIndex(realPath, closedBytesRead);
    queues = std::deque<Queue>(file->nb_streams);
    for (size_t i = 0; i < queues.size(); ++i)
        queues[i].timing = StreamTiming::Of(*file, static_cast<int>(i));
    // The picture and the sound a player may take are kept from the start, so that what is read
    // before it has chosen (a first picture decoded to learn its format) loses none of theirs.
    main.view = joins.NewView();
    for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
    {
        const int index = BestStream(kind);
        if (index < 0)
            continue;
        queues[static_cast<size_t>(index)].kept = true;
        joins.Follow(index, queues[static_cast<size_t>(index)].timing);
    }
    const std::vector<bool> taken = Taken();
    for (size_t i = 0; i < taken.size(); ++i)
        main.reader.Take(static_cast<int>(i), taken[i]);
    return kOk;
}

std::vector<bool> VideoDemuxer::Taken() const
{
    std::vector<bool> taken(queues.size());
    for (size_t i = 0; i < queues.size(); ++i)
        taken[i] = queues[i].Takes();
    return taken;
}

uint64_t VideoDemuxer::BytesRead() const
{
    uint64_t bytes = closedBytesRead + main.reader.BytesRead();
    for (const Queue& queue : queues)
        if (queue.own)
            bytes += queue.own->reader.BytesRead();
    return bytes;
}

template <typename Action> void VideoDemuxer::ForEachReading(Action action)
{
    action(main);
    for (Queue& queue : queues)
        if (queue.own)
            action(*queue.own);
}

int VideoDemuxer::BestStream(AVMediaType kind) const
{
    const AVCodec* decoder = nullptr;
    return FindBestStream(Format(), kind, &decoder);
}

void VideoDemuxer::FindFirstStampWith(int index, std::function<double()> first)
{
    queues[static_cast<size_t>(index)].firstStamp = std::move(first);
}

// The picture and the sound share one time line whose zero is the first frame any stream played
// plays, whatever start the container reports for it: a track delayed against its picture starts
// late on it, where each stream counted from its own start would play it early; a recording
// whose first pictures cannot be decoded starts at its first picture that can; and a sound track
// played without sound delays nothing. A start that the file belies (a picture stored after its
// sound yet timed a thousand seconds later) is judged with its first frame (see StampLine).
void VideoDemuxer::StartPlaying()
{
    if (playing)
        return;
    for (size_t i = 0; i < queues.size(); ++i)
        if (!queues[i].open)
        {
            DropPackets(static_cast<int>(i));
            joins.Unfollow(static_cast<int>(i));
        }
    double earliest = std::numeric_limits<double>::infinity();
    for (Queue& queue : queues)
        if (queue.open && queue.firstStamp)
            if (const double first = queue.firstStamp(); std::isfinite(first))
                earliest = std::min(earliest, first);
    zero = std::isfinite(earliest) ? earliest : 0.0;
    playing = true;
}

int VideoDemuxer::OpenStream(AVMediaType kind, CodecPtr& codec)
{
    const int index = OpenBestStream(Format(), kind, codec);
    if (index < 0)
        return -1;
    if (static_cast<size_t>(index) >= queues.size())
        AddStreamsFound();
    Queue& queue = queues[static_cast<size_t>(index)];
    if (!queue.Takes())
    {
        ForEachReading(
            [index](Reading& reading)
            {
                if (!reading.alone)
                    reading.reader.Take(index, true);
            });
        joins.Follow(index, queue.timing);
    }
    queue.open = true;
    return index;
}

void VideoDemuxer::CloseStream(int index)
{
    Ended(index);
    joins.Unfollow(index);
}

// No reading reads the stream any further.
void VideoDemuxer::DropPackets(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    for (const Queued& queued : queue.packets)
        heldBytes -= Cost(*queued.packet);
    queue.packets.clear();
    queue.undecidedOut.clear();
    queue.kept = false;
    ForEachReading([index](Reading& reading) { reading.reader.Take(index, false); });
}

bool VideoDemuxer::HasStream(AVMediaType kind) const
{
    return FindBestStream(Format(), kind) >= 0;
}

PacketWait VideoDemuxer::Next(int index, PacketPtr& packet, PacketNote& note, bool needed)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    readThisCall = 0;
    for (;;)
    {
        if (!queue.open)
            return PacketWait::End;
        MeetOwnReadings();
        Reading& reading = ReadingOf(queue);
        if (!queue.packets.empty())
        {
            // A packet that begins a jump goes out unsettled where the other stream decides it;
            // where its own stream's next packet does (pictures stored reordered), that is read.
            const FilePlace front = queue.packets.front().place;
            if (!joins.Undecided(index, front) || joins.WaitsOn(index, front) != index)
                return HandOut(index, packet, note);
            const PacketWait read = ReadToDecide(index, front);
            if (read == PacketWait::End)
            {
                // Out of reach of the stream's own next packet, where the reading can hold on no
                // further, the jump is the stream's own; the other stream's packets may still
                // decide it as they come. At the file's end nothing more comes.
                if (reading.reader.Ended() || !joins.ConfirmWithout(index, front))
                    joins.DecideWithout(index, front);
            }
            else if (read != PacketWait::Ready)
                return read;
            continue;
        }
        if (reading.reader.Ended() || HadWhole(queue))
            return PacketWait::End;
        const PacketWait may = MayRead(index, needed);
        if (may != PacketWait::Ready)
            return may;
        const size_t before = readThisCall;
        const bool pastEnd = PastDeclaredEnd(index);
        Read(ReadingOf(queue));
        if (pastEnd)
            queue.readPastEnd += readThisCall - before;
    }
}

// Reads one packet toward the decision of the stream's jump at `place`: on the reading of the
// stream whose packet decides it, where that reading has read the jump (its packets after the
// jump come to it in its order), else on the jumping stream's own. Ready once read; End where
// that reading can hold on no further or has come to the file's end, and the jump is decided
// without.
PacketWait VideoDemuxer::ReadToDecide(int index, const FilePlace& place, bool needed)
{
    // A jump read blind is decided by the main reading, which knows the other stream: it reads
    // on as the queues make room (before the video plays, which cannot wait, as far as they
    // hold). Once the stream's frame is needed, it waits no longer: the main reading, held by the
    // other stream's queue (sound stored ahead of its pictures, due only later), comes to the
    // jump only as that stream plays, which may be long after the frame's time. A main reading
    // that read it blind itself (a stream's own reading that the main one met and went on as)
    // never will. Either way it is decided without.
    const int waitsOn = joins.WaitsOn(index, place);
    if (waitsOn != index && joins.Blind(index, place))
    {
        if (main.reader.Ended() || joins.Blind(index, place, main.view) ||
            (Full() && (!playing || needed)))
            return PacketWait::End;
        if (Full())
            return PacketWait::Later;
        Read(main);
        return PacketWait::Ready;
    }
    Reading* reading = &ReadingOf(queues[static_cast<size_t>(index)]);
    if (waitsOn >= 0 && waitsOn != index && queues[static_cast<size_t>(waitsOn)].Takes())
    {
        // The other stream's reading decides where it has read the jump, or started past it
        // (its next packet meets the jump there, see StampJoins::PairBlind).
        Reading& other = ReadingOf(queues[static_cast<size_t>(waitsOn)]);
        if (joins.HasRead(other.view, index, place) ||
            (&other != &main && other.reader.StartPos() > place.pos))
            reading = &other;
        // The stream's own reading, which followed the others only by the index, came to the
        // stream's end first: the reading of the stream that decides the jump comes to it as
        // that stream plays.
        else if (reading->alone && reading->reader.Ended() && OpenAndReading(waitsOn))
            return PacketWait::Later;
    }
    // The main reading holds what it reads for every stream; a stream's own holds only that
    // stream's packets. Where the stream the jump waits on is due to read on for itself (see
    // StampJoins::OtherDueBy), the jump waits for that reading rather than being decided without;
    // a stream that begins apart from the others waits so from before playing starts (the line's
    // zero is then set by the others).
    if (reading->reader.Ended())
        return PacketWait::End;
    if (reading == &main && Full())
        return (playing || joins.BeginsApart(index, place)) && waitsOn >= 0 && waitsOn != index &&
                       OpenAndReading(waitsOn) && joins.OtherDueBy(index, place)
                   ? PacketWait::Later
                   : PacketWait::End;
    if (reading != &main && playing && readThisCall >= bounds.callBytes)
        return PacketWait::Later;
    Read(*reading);
    return PacketWait::Ready;
}

// Whether the stream still takes packets and its reading has not come to the file's end.
bool VideoDemuxer::OpenAndReading(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    return queue.open && queue.Takes() && !ReadingOf(queue).reader.Ended() && !HadWhole(queue);
}

// Whether another stream is read by the main reading: packets read for this one may then fill
// the queues with that one's.
bool VideoDemuxer::SharesMain(int index) const
{
    for (size_t i = 0; i < queues.size(); ++i)
        if (static_cast<int>(i) != index && queues[i].Takes() && !queues[i].own)
            return true;
    return false;
}

// Whether the stream's reading may read on for it now (Ready), and if not, what the stream is
// told. A stream that needs a packet lying beyond what the queues hold gets a reading of its
// own; one that only judges frames waits for what the main reading brings. A stream that has had
// what its file declares gets none (a track that ended early would have it read the file to its
// end), and has only pastEndBytes read on for it while another stream reads the main reading,
// which brings whatever it still holds as that one plays.
PacketWait VideoDemuxer::MayRead(int index, bool needed)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    if (queue.own)
        return playing && readThisCall >= bounds.callBytes ? PacketWait::Later : PacketWait::Ready;
    if (!SharesMain(index))
        return PacketWait::Ready;
    const bool pastEnd = PastDeclaredEnd(index);
    if (pastEnd && (Full() || queue.readPastEnd >= bounds.pastEndBytes))
        return PacketWait::Drain;
    // A stream whose first packet the file puts beyond what the queues can still take (a
    // slideshow stored after minutes of its sound) is read from there at once: the main reading
    // would demux all before it only to hand it back.
    if (needed && !queue.takenAny && FirstBeyondRoom(index) && ReadsOwn(index))
        return PacketWait::Ready;
    if (!Full())
        return PacketWait::Ready;
    return needed && ReadsOwn(index) ? PacketWait::Ready : PacketWait::Later;
}

// Whether the stream's first packet lies, as far as the file tells without demuxing to it,
// further from where the main reading has come to than the queues can still take.
bool VideoDemuxer::FirstBeyondRoom(int index)
{
    const auto room = static_cast<int64_t>(Room());
    if (room == 0)
        return false;
    const int64_t first = FirstPacketPos(index);
    return first >= 0 && first - std::max<int64_t>(main.reader.FurthestPos(), 0) > room;
}

// Where the stream's first packet lies by the file's index (Matroska's cues) or, in MPEG-TS, by
// where its first PES begins, searched for once from where the main reading's packets stand: the
// PES headers of the other streams on the way are kept for the reading that starts there (see
// ReadsOwn), in no more than the queues' bound, and the bytes passed, in the room the queues
// leave, for the main reading, which reads them next.
int64_t VideoDemuxer::FirstPacketPos(int index)
{
    if (const MatroskaCue* cue = CueFor(index))
        return cue->clusterPos;
    Queue& queue = queues[static_cast<size_t>(index)];
    if (queue.firstPes)
        return queue.firstPes->first;
    std::vector<int> passing;
    int64_t from = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < queues.size(); ++i)
        if (static_cast<int>(i) != index && queues[i].Takes())
        {
            passing.push_back(static_cast<int>(i));
            from = std::min(from, SafeFrom(static_cast<int>(i)));
        }
    const size_t mostPassed = bounds.queueBytes / sizeof(TsPesStarts::Header);
    queue.firstPes =
        main.reader.FindFirstPes(index, from, passing, mostPassed, Room(), closedBytesRead);
    return queue.firstPes->first;
}

// Whether the stream has taken its last packet by an index that lists every one: the file holds
// no more of it, wherever the readings have come to.
bool VideoDemuxer::HadWhole(const Queue& queue)
{
    return queue.timing.lastPacketPos >= 0 && queue.takenAny &&
           queue.lastTaken.pos == queue.timing.lastPacketPos;
}

// Whether the stream has had what its file declares for it: its last packet by the file's index
// where that lists every packet, else its length. An MP4's length is its decoding stamps' span,
// which a slideshow's reordered pictures end far behind the stamps they are shown at.
bool VideoDemuxer::PastDeclaredEnd(int index) const
{
    const Queue& queue = queues[static_cast<size_t>(index)];
    const int64_t lastIndexed = queue.timing.lastIndexedPos;
    if (lastIndexed >= 0)
        return queue.takenAny && queue.lastTaken.pos >= lastIndexed;
    return joins.End(main.view, index) >= queue.timing.declaredEnd;
}

namespace
{
// The stamp of the first of the stream's index entries in the Matroska cluster of entry `at` (the
// entries run in the order of their stamps): the demuxer skips every block stamped before the
// stamp a reading starts at, so a later block's would lose the pictures stored after the sound
// before it.
int64_t ClusterStamp(AVStream* stream, int at)
{
    const AVIndexEntry* first = Av().avformat_index_get_entry(stream, at);
    for (const AVIndexEntry* before = nullptr;
         at > 0 && (before = Av().avformat_index_get_entry(stream, at - 1)) &&
         before->pos == first->pos;
         --at)
        first = before;
    return first->timestamp;
}
} // namespace

// Where a reading of the stream alone starts: where the main reading has come to for it, or where
// the index puts the stream's next packet, so that it reads nothing twice that it need not.
// - Formats that can be entered at any byte (MPEG-TS, MPEG-PS and most others): at the stream's
//   packet taken last (see SafeFrom), or where its first PES was found to begin past what the
//   main reading has read.
// - Matroska, entered only at a cluster: at the cluster the main reading's index puts its last
//   packets in, or where the file's cues put the stream's next packet, whichever lies further.
// - MP4 and AVI, whose index lists every packet: at the stream's next packet.
ReadingStart VideoDemuxer::StartFor(int index) const
{
    const Queue& queue = queues[static_cast<size_t>(index)];
    AVFormatContext* file = Format();
    if (queue.timing.lastIndexedPos >= 0)
    {
        AVStream* stream = file->streams[index];
        const int entries = Av().avformat_index_get_entries_count(stream);
        for (int at = 0; at < entries; ++at)
        {
            const AVIndexEntry* entry = Av().avformat_index_get_entry(stream, at);
            if (entry && (!queue.takenAny || entry->pos > queue.lastTaken.pos))
                return {ReadingStart::Kind::Stamp, index, entry->pos, entry->timestamp};
        }
        return {};
    }
    if (std::strstr(file->iformat->name, "matroska"))
    {
        ReadingStart best;
        const int64_t reached = main.reader.FurthestPos();
        for (size_t i = 0; i < queues.size(); ++i)
        {
            AVStream* stream = file->streams[i];
            const int entries = Av().avformat_index_get_entries_count(stream);
            for (int at = entries - 1; at >= 0; --at)
            {
                const AVIndexEntry* entry = Av().avformat_index_get_entry(stream, at);
                if (!entry || entry->pos > reached)
                    continue;
                if (best.kind == ReadingStart::Kind::FileStart || entry->pos > best.pos)
                    best = {ReadingStart::Kind::IndexEntry, static_cast<int>(i), entry->pos,
                            ClusterStamp(stream, at)};
                break;
            }
        }
        if (const MatroskaCue* cue = CueFor(index);
            cue && (best.kind == ReadingStart::Kind::FileStart || cue->clusterPos > best.pos))
        {
            const int by = best.kind == ReadingStart::Kind::IndexEntry ? best.stream : index;
            const int64_t stamp =
                std::llround(static_cast<double>(cue->time) *
                             av_q2d(file->streams[index]->time_base) /
                             av_q2d(file->streams[by]->time_base));
            best = {ReadingStart::Kind::IndexEntry, by, cue->clusterPos, stamp, true};
        }
        return best;
    }
    if (file->iformat->flags & AVFMT_NO_BYTE_SEEK)
        return {};
    const int64_t safe = SafeFrom(index);
    if (!queue.takenAny && queue.firstPes && queue.firstPes->first > safe)
        return {ReadingStart::Kind::Bytes, index, queue.firstPes->first, 0};
    return {ReadingStart::Kind::Bytes, index, safe, 0};
}

// The cue of the cluster that holds the stream's next packet: the last at or before the one taken
// last, or the first when none was taken.
const MatroskaCue* VideoDemuxer::CueFor(int index) const
{
    // The demuxer makes a stream of each track, in the order the file lists them.
    const AVStream& stream = *Format()->streams[index];
    const uint64_t type = stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO   ? 1
                          : stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? 2
                                                                             : 0;
    if (matroska.tracks.size() != queues.size() || type == 0 ||
        matroska.tracks[static_cast<size_t>(index)].type != type)
        return nullptr;
    const uint64_t track = matroska.tracks[static_cast<size_t>(index)].number;
    const Queue& queue = queues[static_cast<size_t>(index)];
    const MatroskaCue* found = nullptr;
    for (const MatroskaCue& cue : matroska.cues)
    {
        if (cue.track != track)
            continue;
        if (!queue.takenAny)
            return &cue;
        if (cue.clusterPos <= queue.lastTaken.pos && (!found || cue.clusterPos > found->clusterPos))
            found = &cue;
    }
    return found;
}

// Where a reading must start to see every packet of the stream not taken yet, and no earlier
// than it must. A container and its parsers hand a packet out only once the next one or two have
// begun (MPEG-TS completes a picture at the next one's start, and its parser at the one after),
// so the main reading may have passed the start of packets it has not handed out: where the
// format tells where those begin, there, else where the one taken last begins.
int64_t VideoDemuxer::SafeFrom(int index) const
{
    const Queue& queue = queues[static_cast<size_t>(index)];
    const FilePlace after = queue.takenAny ? queue.lastTaken : FilePlace{};
    if (const int64_t pending = main.reader.PendingFrom(index, after); pending >= 0)
        return pending;
    return queue.takenAny ? std::max<int64_t>(queue.lastTaken.pos, 0) : 0;
}

// Whether a stream's own reading has come to hold all the main reading still needs: it started
// early enough to see every packet the main reading's streams have not taken, and found none of
// theirs (they are stored after it, or have ended). The main reading then goes on from there.
bool VideoDemuxer::Meets(const Reading& own) const
{
    if (own.reader.FurthestPos() <= main.reader.FurthestPos())
        return false;
    for (size_t i = 0; i < queues.size(); ++i)
    {
        const Queue& queue = queues[i];
        const int index = static_cast<int>(i);
        if (index == own.serves || !queue.Takes() || queue.own)
            continue;
        const FilePlace& seen = own.reader.Reached(index);
        if (own.reader.StartPos() > SafeFrom(index) ||
            (seen.Known() && !(queue.takenAny && seen <= queue.lastTaken)))
            return false;
    }
    return true;
}

void VideoDemuxer::MeetOwnReadings()
{
    for (Queue& queue : queues)
    {
        if (!queue.own || !Meets(*queue.own))
            continue;
        closedBytesRead += main.reader.BytesRead();
        joins.DropView(main.view);
        main = std::move(*queue.own);
        main.serves = -1;
        queue.own.reset();
    }
}

// A stream whose next packet lies beyond what the queues hold gets its own reading; false when
// the file cannot be opened again, or its packets do not tell where they lie, and the stream
// waits for the main reading, which the other streams read on.
bool VideoDemuxer::ReadsOwn(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    if (opensAgainFailed || (queue.takenAny && !queue.lastTaken.Known()))
        return false;
    auto own = std::make_unique<Reading>();
    const ReadingStart start = StartFor(index);
    // A reading that starts by the index reads the stream's packets alone, stepping over the
    // others' bytes, and follows the others by the index.
    own->alone = start.kind == ReadingStart::Kind::Stamp;
    std::vector<bool> taken = Taken();
    if (own->alone)
        for (size_t i = 0; i < taken.size(); ++i)
            taken[i] = taken[i] && static_cast<int>(i) == index;
    main.reader.LearnStampWrap();
    if (Failed(own->reader.Open(path, taken, bounds.blockBytes, start, &main.reader)))
    {
        opensAgainFailed = true;
        return false;
    }
    if (own->alone)
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].Takes() && static_cast<int>(i) != index)
                own->reader.FollowByIndex(static_cast<int>(i),
                                          main.reader.Reached(static_cast<int>(i)));
    own->view = joins.NewView(main.view, own->reader.SkippedAhead() ? index : -1);
    own->serves = index;
    own->startedAfter.resize(queues.size());
    for (size_t i = 0; i < queues.size(); ++i)
        own->startedAfter[i] = main.reader.Reached(static_cast<int>(i));
    // One that starts at the stream's first PES learns first where the others' stamps stood on
    // the way to it, as the main reading will read them; a later one starts where the main
    // reading has come to.
    if (start.kind == ReadingStart::Kind::Bytes && !queue.takenAny && queue.firstPes &&
        start.pos == queue.firstPes->first)
        own->reader.Precede(std::exchange(*queue.firstPes, {}).passed,
                            [this, &reading = *own](const AVPacket& packet, const FilePlace& place)
                            { NoteRead(reading, packet, place); });
    queue.own = std::move(own);
    return true;
}

void VideoDemuxer::CloseOwn(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    if (!queue.own)
        return;
    closedBytesRead += queue.own->reader.BytesRead();
    joins.DropView(queue.own->view);
    queue.own.reset();
}

// A read error ends the file as its end does: the decoders still hand out what they hold.
void VideoDemuxer::Read(Reading& reading)
{
    PacketPtr packet;
    FilePlace place;
    if (!reading.reader.Read(packet, place))
        return;
    readThisCall += Cost(*packet);
    for (const int64_t pos : reading.reader.TakeMultiplexStarts())
        joins.NoteMultiplexStart(pos);
    for (const int64_t pos : reading.reader.TakeCountBreaks())
        joins.NoteCountBreak(pos);
    const int index = packet->stream_index;
    if (static_cast<size_t>(index) >= queues.size())
        AddStreamsFound();
    if (&reading != &main && static_cast<size_t>(index) >= reading.startedAfter.size())
    {
        reading.reader.Take(index, false);
        return;
    }
    NoteRead(reading, *packet, place);
    Queue& queue = queues[static_cast<size_t>(index)];
    if (&reading == &main)
    {
        // A stream read by a reading of its own comes back to the main one where the two meet.
        if (queue.own)
        {
            if (!place.Known() || place <= queue.own->reader.Reached(index))
                return;
            CloseOwn(index);
        }
    }
    else if (index != reading.serves)
        return;
    // A reading that started behind where the stream's packets were taken skips those.
    if (queue.Takes() && !(queue.takenAny && place.Known() && place <= queue.lastTaken))
        Take(index, std::move(packet), place, joins.LastOfOther(reading.view, index));
}

// A later reading learns only of the packets past where the main one had read the stream when
// it started.
void VideoDemuxer::NoteRead(const Reading& reading, const AVPacket& packet, const FilePlace& place)
{
    const size_t index = static_cast<size_t>(packet.stream_index);
    if (&reading == &main || reading.startedAfter[index] < place)
        joins.Note(reading.view, packet.stream_index, packet, place);
}

// Streams the container created where it met their first packets (MPEG-TS, for a stream the
// probe met none of: the sound of recordings joined after ones without). A sound, where the video
// had none, is kept for the player to take up; the others are read no further.
void VideoDemuxer::AddStreamsFound()
{
    AVFormatContext* file = Format();
    const size_t known = queues.size();
    bool hadSound = false;
    for (size_t i = 0; i < known; ++i)
        hadSound = hadSound || file->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    for (size_t i = known; i < file->nb_streams; ++i)
    {
        queues.emplace_back();
        queues.back().timing = StreamTiming::Of(*file, static_cast<int>(i));
    }
    const int sound = BestStream(AVMEDIA_TYPE_AUDIO);
    for (size_t i = known; i < queues.size(); ++i)
    {
        const bool takes = !hadSound && static_cast<int>(i) == sound;
        if (takes)
        {
            queues[i].kept = true;
            queues[i].keptLate = playing;
            joins.Follow(static_cast<int>(i), queues[i].timing);
        }
        ForEachReading([i, takes](Reading& reading)
                       { reading.reader.Take(static_cast<int>(i), takes && !reading.alone); });
    }
}

void VideoDemuxer::DropLateKept()
{
    for (size_t i = 0; i < queues.size(); ++i)
        if (std::exchange(queues[i].keptLate, false) && !queues[i].open)
        {
            DropPackets(static_cast<int>(i));
            joins.Unfollow(static_cast<int>(i));
        }
}

void VideoDemuxer::Take(int index, PacketPtr packet, const FilePlace& place,
                        StampJoins::Beside beside)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    queue.takenAny = true;
    queue.lastTaken = place;
    queue.readPastEnd = 0;
    heldBytes += Cost(*packet);
    queue.packets.push_back({std::move(packet), place, beside});
    main.reader.KeepAheadAtMost(Room());
}

PacketWait VideoDemuxer::HandOut(int index, PacketPtr& packet, PacketNote& note)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    Queued& front = queue.packets.front();
    if (joins.Undecided(index, front.place))
        queue.undecidedOut.insert(front.place);
    for (auto at = queue.undecidedOut.begin(); at != queue.undecidedOut.end();)
        at = joins.Undecided(index, *at) ? std::next(at) : queue.undecidedOut.erase(at);
    note.unsettled = queue.undecidedOut.empty() ? FilePlace{} : front.place;
    if (!note.unsettled.Known())
        MoveStamps({&front.packet->pts, &front.packet->dts}, joins.OffsetAt(index, front.place),
                   queue.timing.timeBase);
    note.beside = joins.OnJoinsTime(index, front.place, front.beside);
    note.besideReach = front.beside.reach;
    note.joined = Joined(index, front.place);
    packet = std::move(front.packet);
    queue.packets.pop_front();
    queue.decoding += Cost(*packet);
    return PacketWait::Ready;
}

PacketWait VideoDemuxer::Settle(int index, const FilePlace& place, double& offset, bool needed)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    readThisCall = 0;
    for (auto at = queue.undecidedOut.begin(); at != queue.undecidedOut.end() && *at <= place;)
    {
        if (!joins.Undecided(index, *at))
        {
            at = queue.undecidedOut.erase(at);
            continue;
        }
        const PacketWait read = ReadToDecide(index, *at, needed);
        if (read == PacketWait::End)
            joins.DecideWithout(index, *at);
        else if (read != PacketWait::Ready)
            return read;
    }
    offset = joins.OffsetAt(index, place);
    return PacketWait::Ready;
}

void VideoDemuxer::Played(int index, size_t bytes)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    queue.decoding -= bytes;
    heldBytes -= bytes;
}

void VideoDemuxer::Ended(int index, double lineEnd)
{
    DropPackets(index);
    Queue& queue = queues[static_cast<size_t>(index)];
    queue.open = false;
    queue.firstStamp = nullptr;
    if (!std::isnan(lineEnd))
        queue.lineEnd = lineEnd;
    CloseOwn(index);
}

double VideoDemuxer::OthersEnd(int index) const
{
    double end = -std::numeric_limits<double>::infinity();
    for (size_t other = 0; other < queues.size(); ++other)
    {
        const double otherEnd = queues[other].lineEnd;
        if (static_cast<int>(other) == index)
            continue;
        if (queues[other].open && std::isnan(otherEnd))
            return otherEnd;
        if (!std::isnan(otherEnd))
            end = std::max(end, otherEnd);
    }
    return end;
}

StampLine::Rules VideoDemuxer::LineRules(int index) const
{
    const StreamTiming& timing = Timing(index);
    StampLine::Rules rules;
    rules.kind = timing.picture ? StampLine::Kind::Picture : StampLine::Kind::Sound;
    rules.stampsPlaceStartOnly = timing.stampsPlaceStartOnly;
    rules.reorderFrames = timing.reorderFrames;
    return rules;
}

size_t VideoDemuxer::Cost(const AVPacket& packet)
{
    size_t cost = sizeof(AVPacket) + static_cast<size_t>(std::max(packet.size, 0)) +
                  AV_INPUT_BUFFER_PADDING_SIZE;
    for (int i = 0; i < packet.side_data_elems; ++i)
        cost += sizeof(AVPacketSideData) + packet.side_data[i].size;
    return cost;
}

double VideoDemuxer::SecondsOf(int index, int64_t stamp) const
{
    return static_cast<double>(stamp) * Timing(index).timeBase - zero;
}

} // namespace video_detail
} // namespace plat
