#include "platform/video/StampJoins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using plat::video_detail::FilePlace;
using plat::video_detail::StampJoins;
using plat::video_detail::StreamTiming;
using Verdict = StampJoins::Verdict;

constexpr int kPicture = 0;
constexpr int kSound = 1;
constexpr double kPictureFrame = 0.04;
constexpr double kSoundFrame = 1024 / 48000.0;

// A jump of `step` seconds and what it should be decided as.
struct StepVerdict
{
    double step;
    Verdict verdict;
};

// A picture stream at 25 a second whose frames are reordered by up to two (B-frames), and an
// AAC track at 48 kHz, as a file's opening declares them, read by one reading of the file.
class TwoStreams
{
  public:
    // `handedOutLate`: as an MPEG-TS demuxer hands packets out, each once its stream's next one
    // begins.
    // `soundLength` 0: the sound declares no frame length and its packets record none.
    // `reorderFrames`: the pictures' reordering the opening declares (Matroska declares none).
    explicit TwoStreams(double pictureLength = kPictureFrame, bool handedOutLate = false,
                        double soundLength = kSoundFrame, int reorderFrames = 2)
        : soundLength(soundLength)
    {
        StreamTiming picture;
        picture.handedOutLate = handedOutLate;
        picture.picture = true;
        picture.timeBase = 1.0 / 90000;
        picture.reorderFrames = reorderFrames;
        picture.declaredLength = pictureLength;
        StreamTiming sound;
        sound.handedOutLate = handedOutLate;
        sound.timeBase = 1.0 / 48000;
        sound.declaredLength = soundLength;
        joins.Follow(kPicture, picture);
        joins.Follow(kSound, sound);
        view = joins.NewView();
    }

    // Notes a packet of the stream stamped `seconds` (its decoding stamp too; NaN: none), lasting
    // `length`, as the next read; answers its place in the file.
    FilePlace Read(int index, double seconds, double length = 0.0)
    {
        const double base = index == kPicture ? 90000.0 : 48000.0;
        if (length == 0.0)
            length = index == kPicture ? pictureRecorded : soundLength;
        AVPacket* packet = av_packet_alloc();
        packet->pts = std::isnan(seconds) ? AV_NOPTS_VALUE : std::llround(seconds * base);
        packet->dts = decodeStamps ? packet->pts : AV_NOPTS_VALUE;
        packet->duration = std::llround(length * base);
        const FilePlace place{pos, 0};
        joins.Note(view, index, *packet, place);
        av_packet_free(&packet);
        pos += 1000;
        return place;
    }

    // Both streams from `from` to `to`, each picture followed by the sound of its time, as a
    // muxer stores them; the sound starts `soundLate` after the picture.
    void ReadBoth(double from, double to, double soundLate = 0.0)
    {
        double sound = from + soundLate;
        for (double at = from; at < to - 1e-9; at += kPictureFrame)
        {
            Read(kPicture, at);
            for (; sound < at + kPictureFrame - 1e-9 && sound < to - 1e-9; sound += kSoundFrame)
                Read(kSound, sound);
        }
    }

    // The sound's frames from `from` on while they start before `to`: answers where the first
    // lies, and leaves `soundNext` at the stamp after the last.
    FilePlace ReadSound(double from, double to)
    {
        const FilePlace first{pos, 0};
        for (soundNext = from; soundNext < to; soundNext += kSoundFrame)
            Read(kSound, soundNext);
        return first;
    }

    void ReadPictures(double from, double to)
    {
        for (double at = from; at < to - 1e-9; at += kPictureFrame)
            Read(kPicture, at);
    }

    double Offset(int index, const FilePlace& at) const { return joins.OffsetAt(index, at); }

    // Reads on as the pictures' own reading, started at a Matroska cue 1 MB into the file, past
    // where the main reading has come to; answers the main reading's view, to go back to.
    StampJoins::View StartPicturesOwnReading()
    {
        const StampJoins::View main = view;
        view = joins.NewView(main, kPicture);
        pos = 1000000;
        return main;
    }

    double soundLength;
    double pictureRecorded = kPictureFrame;
    // false: as Matroska stores packets, with no decoding stamp.
    bool decodeStamps = true;
    StampJoins joins;
    StampJoins::View view = 0;
    int64_t pos = 0;
    double soundNext = 0.0;
};

// Two recordings joined end to end, each on its own clock: the later one's stamps an hour on,
// 0.56 s back into the earlier one, a few seconds on, or on a clock whose sound starts 1.3 s after
// its picture, so that the two streams jump by amounts that disagree. Both streams move by one offset, so that
// the later recording starts where the earlier one ended, each stream keeping its place against
// the other.
TEST(StampJoins, AJumpBothStreamsMakeAtOnePlaceIsOneJoin)
{
    const struct
    {
        const char* what;
        double step;
        double soundLate;
    } cases[] = {
        {"an hour on", 3600.0, 0.0},
        {"0.56 s back", -0.56 - 0.4, 0.0},
        {"80,000 s on, the sound 1.3 s after its picture", 80000.0, 1.3},
        // The sound lands among the later pictures read by then: still one join.
        {"4.1 s on, the sound 1 s after its picture", 4.1, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoStreams file;
        file.ReadBoth(0.0, 0.4);
        const FilePlace soundBefore = file.Read(kSound, 0.4);
        const FilePlace picture = file.Read(kPicture, 0.4 + c.step);
        EXPECT_TRUE(file.joins.Undecided(kPicture, picture)) << "until the sound tells";
        // The pictures before the later recording's sound are stored first.
        file.ReadPictures(0.44 + c.step, 0.4 + c.step + c.soundLate);
        const FilePlace sound = file.Read(kSound, 0.4 + c.step + c.soundLate);
        // A picture ahead of the ones before is a jump once the next one does not fill in
        // behind it.
        file.Read(kPicture, 0.4 + c.step + c.soundLate + kPictureFrame);
        EXPECT_FALSE(file.joins.Undecided(kPicture, picture));
        EXPECT_EQ(file.joins.VerdictAt(kPicture, picture), Verdict::Joined);
        const double soundEnd = 0.4 + kSoundFrame;
        EXPECT_NEAR(file.Offset(kPicture, picture), soundEnd - (0.4 + c.step), 1e-4);
        EXPECT_NEAR(file.Offset(kSound, sound), soundEnd - (0.4 + c.step), 1e-4)
            << "the later recording's sound keeps its place against its picture";
        EXPECT_EQ(file.Offset(kSound, soundBefore), 0.0) << "it is the earlier recording's";
        EXPECT_EQ(file.Offset(kPicture, {picture.pos - 2000, 0}), 0.0);
    }
}

// Moving pictures that go on long after the music ended, then jump far on with no packet of the
// music after them: the music tells nothing of it, and the pictures' own frames make it a join,
// whether the jump lands 50 minutes on or 13: no picture is held that long where no sound lies.
TEST(StampJoins, PicturesLongAfterTheSoundEndedJoinByTheirOwnFrames)
{
    for (const double landing : {3000.0, 794.0})
    {
        SCOPED_TRACE(landing);
        TwoStreams musicEnded;
        musicEnded.ReadBoth(0.0, 1.0);
        musicEnded.ReadPictures(1.0, 20.0);
        const FilePlace jump = musicEnded.Read(kPicture, landing);
        musicEnded.ReadPictures(landing + kPictureFrame, landing + 10.1);
        EXPECT_TRUE(musicEnded.joins.Undecided(kPicture, jump));
        musicEnded.joins.DecideWithout(kPicture, jump);
        EXPECT_EQ(musicEnded.joins.VerdictAt(kPicture, jump), Verdict::Joined);
        EXPECT_NEAR(musicEnded.Offset(kPicture, jump), 20.0 - landing, 1e-3);
    }
}

// MPEG-TS stamps a PES, which holds several sound frames; FFmpeg's parser hands them out as
// frames, the first with the stamp and the rest with none. A recording whose sound runs 0.13 s past
// its pictures, its last PES shorter than the others, ends where its last frame does, whether the
// stream declares its frames' length or learns it from its stamps (a stream created mid-file).
TEST(StampJoins, SoundFramesWithoutStampsEndTheirRecording)
{
    constexpr int kFramesInPes = 15;
    constexpr int kSoundFrames = 100;
    for (const double declared : {kSoundFrame, 0.0})
    {
        SCOPED_TRACE(declared > 0.0 ? "declared" : "learned");
        TwoStreams file(kPictureFrame, true, declared);
        int frame = 0;
        for (double at = 0.0; at < 2.0 - 1e-9; at += kPictureFrame)
        {
            file.Read(kPicture, at);
            for (; frame < kSoundFrames && frame * kSoundFrame < at + kPictureFrame;
                 frame += kFramesInPes)
            {
                file.Read(kSound, frame * kSoundFrame);
                for (int more = 1; more < kFramesInPes && frame + more < kSoundFrames; ++more)
                    file.Read(kSound, std::nan(""));
            }
        }
        const FilePlace picture = file.Read(kPicture, 3600.0);
        const FilePlace sound = file.Read(kSound, 3600.0);
        file.ReadBoth(3600.0 + kPictureFrame, 3601.0);
        ASSERT_EQ(file.joins.VerdictAt(kPicture, picture), Verdict::Joined);
        const double soundEnd = kSoundFrames * kSoundFrame;
        EXPECT_NEAR(file.Offset(kPicture, picture), soundEnd - 3600.0, 1e-3);
        EXPECT_NEAR(file.Offset(kSound, sound), soundEnd - 3600.0, 1e-3);
    }
}

// A picture 4.8 s on whose own next packet lies out of reach (a slideshow's, stored after
// seconds of sound that fill the queues): taken as the stream's own jump, it is still a join
// once the sound jumps there too.
TEST(StampJoins, AJumpTakenAsItsStreamsOwnIsStillJoinedByTheOther)
{
    TwoStreams file;
    file.ReadBoth(0.0, 0.4);
    const FilePlace picture = file.Read(kPicture, 5.2);
    EXPECT_EQ(file.joins.WaitsOn(kPicture, picture), kPicture) << "its own next packet tells";
    ASSERT_TRUE(file.joins.ConfirmWithout(kPicture, picture));
    EXPECT_FALSE(file.joins.ConfirmWithout(kPicture, picture)) << "it waits on it no more";
    EXPECT_EQ(file.joins.WaitsOn(kPicture, picture), kSound);
    const FilePlace sound = file.Read(kSound, 5.5);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, picture), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kSound, sound), 0.4 - 5.2, kSoundFrame) << "where the earlier ended";
}

// MPEG-TS: a slideshow without sound, joined an hour on to a recording whose sound begins right
// after its first picture in the file. The demuxer hands that picture out only once the next one
// begins, after the sound: the sound's beginning, read first, is still the picture's join.
TEST(StampJoins, ASoundBeginningAfterAJumpButReadBeforeItIsItsJoin)
{
    TwoStreams file(kPictureFrame, true);
    file.Read(kPicture, 0.0, 13.0);
    file.Read(kPicture, 13.0, 13.0);
    file.pos = 3000;
    const FilePlace sound = file.ReadSound(3628.3, 3629.0);
    file.pos = 2000;
    const FilePlace picture = file.Read(kPicture, 3627.0, 5.0);
    file.pos = 100000;
    file.Read(kPicture, 3632.0, 5.0);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, picture), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, picture), 26.0 - 3627.0, 0.01);
    EXPECT_NEAR(file.Offset(kSound, sound), 26.0 - 3627.0, 0.01) << "one offset for both";
}

// A picture stamped far ahead, taken with the sound's jump beside it for one join, turns out to
// be a reordered one when the next picture fills in behind it: the hole is the sound's own again, and
// deciding it without more packets decides it (a reader that asks until then would ask forever).
TEST(StampJoins, AJumpPairedWithAReorderedPictureIsItsStreamsOwnAgain)
{
    TwoStreams file;
    file.ReadBoth(0.0, 1.0);
    const FilePlace picture = file.Read(kPicture, 100.0);
    const FilePlace sound = file.Read(kSound, 100.1);
    EXPECT_EQ(file.joins.WaitsOn(kSound, sound), kPicture) << "held by the picture's jump";
    file.Read(kPicture, 1.0);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, picture), Verdict::None) << "reordering";
    EXPECT_FALSE(file.joins.Undecided(kPicture, picture));
    file.joins.DecideWithout(kSound, sound);
    EXPECT_FALSE(file.joins.Undecided(kSound, sound));
    EXPECT_EQ(file.joins.VerdictAt(kSound, sound), Verdict::Alone);
}

// Three recordings joined, the middle one without sound: the middle one is joined where its
// picture starts (the sound ended with the pictures before it, and comes back only on another
// clock), and the last where both streams come back, its sound going on from where the middle
// recording ended, after a silence as long as the middle one.
TEST(StampJoins, ARecordingWithoutSoundBetweenTwoIsJoinedInBoth)
{
    TwoStreams file;
    file.ReadBoth(0.0, 2.0);
    const FilePlace middle = file.Read(kPicture, 5000.0);
    file.ReadPictures(5000.04, 5012.0);
    EXPECT_TRUE(file.joins.Undecided(kPicture, middle)) << "until the sound's next packet";
    EXPECT_EQ(file.joins.WaitsOn(kPicture, middle), kSound);
    const FilePlace last = file.Read(kPicture, 700.0);
    file.ReadPictures(700.04, 700.5);
    const FilePlace sound = file.Read(kSound, 700.5);
    EXPECT_FALSE(file.joins.Undecided(kPicture, middle)) << "the sound came back elsewhere";
    EXPECT_EQ(file.joins.VerdictAt(kPicture, middle), Verdict::Joined);
    // The sound's last frame ends a few milliseconds after the pictures.
    EXPECT_NEAR(file.Offset(kPicture, middle), 2.0 - 5000.0, 0.01);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, last), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, last), 14.0 - 700.0, 0.01);
    EXPECT_NEAR(file.Offset(kSound, sound), 14.0 - 700.0, 0.01);
}

// The last recording goes on on the clock of the one without sound before it, and its sound comes
// back there, read before the join of the pictures was decided: it follows them where that join
// moved them. Before, the sound's jump was judged by where the two streams' frames had ended
// (4 s apart, the recording without sound between), and the sound played 4 s early.
TEST(StampJoins, ASoundComingBackOnThePicturesMovedClockFollowsThem)
{
    TwoStreams file;
    file.ReadBoth(0.0, 2.0);
    const FilePlace middle = file.Read(kPicture, 5000.0);
    file.ReadPictures(5000.04, 5004.0);
    const FilePlace sound = file.Read(kSound, 5004.0);
    file.ReadBoth(5004.0, 5006.0, kSoundFrame);
    file.joins.DecideWithout(kSound, sound);
    ASSERT_EQ(file.joins.VerdictAt(kPicture, middle), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, middle), 2.0 - 5000.0, 0.05);
    EXPECT_NEAR(file.Offset(kSound, sound), file.Offset(kPicture, middle), 1e-6);
}

// Within a recording joined on without sound, the sound having ended before it, only the
// pictures' own frames tell: moving pictures that jump 488 s on start the next recording where
// they ended, while a slideshow's picture 19 s after its first, or 13 s after one 9 s long, is
// the one before's length.
TEST(StampJoins, ARecordingWithoutSoundIsJudgedByItsOwnPictures)
{
    TwoStreams moving;
    moving.ReadBoth(0.0, 2.0);
    const FilePlace middle = moving.Read(kPicture, 5000.0);
    moving.ReadPictures(5000.04, 5012.0);
    const FilePlace last = moving.Read(kPicture, 5500.0);
    moving.ReadPictures(5500.04, 5501.0);
    moving.joins.DecideWithout(kPicture, last);
    EXPECT_EQ(moving.joins.VerdictAt(kPicture, middle), Verdict::Joined);
    EXPECT_EQ(moving.joins.VerdictAt(kPicture, last), Verdict::Joined);
    EXPECT_NEAR(moving.Offset(kPicture, last), 14.0 - 5500.0, 0.01);

    TwoStreams slideshow;
    slideshow.ReadBoth(0.0, 2.0);
    const FilePlace first = slideshow.Read(kPicture, 5000.0);
    const FilePlace second = slideshow.Read(kPicture, 5019.0);
    slideshow.joins.DecideWithout(kPicture, second);
    EXPECT_EQ(slideshow.joins.VerdictAt(kPicture, first), Verdict::Joined);
    EXPECT_EQ(slideshow.joins.VerdictAt(kPicture, second), Verdict::Alone);
    EXPECT_EQ(slideshow.Offset(kPicture, second), slideshow.Offset(kPicture, first));

    TwoStreams ownLengths;
    ownLengths.ReadBoth(0.0, 2.0);
    const FilePlace start = ownLengths.Read(kPicture, 5000.0);
    ownLengths.Read(kPicture, 5009.0);
    const FilePlace longer = ownLengths.Read(kPicture, 5022.0);
    ownLengths.joins.DecideWithout(kPicture, longer);
    EXPECT_EQ(ownLengths.joins.VerdictAt(kPicture, longer), Verdict::Alone);
    EXPECT_EQ(ownLengths.Offset(kPicture, longer), ownLengths.Offset(kPicture, start));
}

// Moving pictures whose sound ends with them, then a recording without sound joined on at once,
// on the same clock: its first still, which begins where the sound ended, lasts until its next
// picture 20 s on. The same step from the moving pictures' own last one is a join.
TEST(StampJoins, AStillBeginningWhereTheSoundEndedLastsUntilItsNextPicture)
{
    for (const bool still : {true, false})
    {
        TwoStreams file;
        file.ReadBoth(0.0, 2.0);
        const double last = still ? 2.0 : 1.96;
        if (still)
            file.Read(kPicture, last);
        const FilePlace next = file.Read(kPicture, last + 20.0);
        file.Read(kPicture, last + 40.0);
        file.joins.DecideWithout(kPicture, next);
        EXPECT_EQ(file.joins.VerdictAt(kPicture, next), still ? Verdict::Alone : Verdict::Joined)
            << still;
        EXPECT_NEAR(file.Offset(kPicture, next), still ? 0.0 : 2.0 - 21.96, 0.01) << still;
    }
}

// Moving pictures whose sound ends with them, then pictures a second on and no sound again: a
// recording without sound joined a second on, which starts where the one before ended.
TEST(StampJoins, MovingPicturesSteppingOnWhereTheSoundEndedAreAJoin)
{
    TwoStreams file;
    file.ReadBoth(0.0, 2.0);
    const FilePlace on = file.Read(kPicture, 3.0);
    file.ReadPictures(3.04, 4.0);
    file.joins.DecideWithout(kPicture, on);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, on), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, on), -1.0, 0.01);
}

// Recordings joined before the sound has begun are judged by the pictures alone: moving pictures
// an hour on are a join, a slideshow's 13 s step is its picture's length.
TEST(StampJoins, PicturesBeforeAnySoundAreJudgedByTheirOwnFrames)
{
    TwoStreams file;
    file.ReadPictures(0.0, 8.0);
    const FilePlace later = file.Read(kPicture, 3608.0);
    const FilePlace step = file.Read(kPicture, 3621.0);
    const FilePlace next = file.Read(kPicture, 3634.0);
    file.joins.DecideWithout(kPicture, next);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, later), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, later), 8.0 - 3608.0, 0.01);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, step), Verdict::Alone);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, next), Verdict::Alone);
    EXPECT_EQ(file.Offset(kPicture, next), file.Offset(kPicture, later));
}

// A slideshow before any sound: a step ahead is its picture's own length up to the longest a
// frame lasts, and a join past it (slideshows joined an hour on, with no sound until the third,
// were a still of an hour).
TEST(StampJoins, ASlideshowsStepBeforeAnySoundIsItsPicturesLengthUpToTheLongestFrame)
{
    const StepVerdict cases[] = {{600.0, Verdict::Alone}, {3611.0, Verdict::Joined}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        TwoStreams file;
        for (double at = 0.0; at < 44.0; at += 11.0)
            file.Read(kPicture, at, 11.0);
        const FilePlace later = file.Read(kPicture, 33.0 + c.step, 11.0);
        file.Read(kPicture, 44.0 + c.step, 11.0);
        file.joins.DecideWithout(kPicture, later);
        EXPECT_EQ(file.joins.VerdictAt(kPicture, later), c.verdict);
        EXPECT_NEAR(file.Offset(kPicture, later), c.verdict == Verdict::Joined ? 11.0 - c.step : 0.0,
                    0.01);
    }
}

// A sound whose packets are a PES each and record no length, nor does its stream declare one (an
// MPEG-TS stream FFmpeg creates mid-file): its steps of 0.32 s are its length, no jumps; a hole of
// 5 s in it still is one.
TEST(StampJoins, ASoundThatRecordsNoLengthLearnsItFromItsSteps)
{
    constexpr double kPes = 0.32;
    TwoStreams file(kPictureFrame, true, 0.0);
    std::vector<FilePlace> steps;
    double sound = 0.0;
    for (double at = 0.0; at < 6.0; at += kPictureFrame)
    {
        file.Read(kPicture, at);
        if (at >= sound)
        {
            steps.push_back(file.Read(kSound, sound));
            sound += kPes;
        }
    }
    const FilePlace hole = file.Read(kSound, sound + 5.0);
    for (const FilePlace& step : steps)
    {
        EXPECT_FALSE(file.joins.Undecided(kSound, step)) << step.pos;
        EXPECT_EQ(file.joins.VerdictAt(kSound, step), Verdict::None) << step.pos;
    }
    EXPECT_TRUE(file.joins.Undecided(kSound, hole) ||
                file.joins.VerdictAt(kSound, hole) != Verdict::None);
}

// A recording whose sound a muxer stored before the last pictures of the recording without
// sound before it: the sound's first packet, on a clock far from the pictures', waits for the
// pictures to come onto its clock, and the two are joined there.
TEST(StampJoins, SoundThatBeginsApartWaitsForThePicturesToComeOntoItsClock)
{
    TwoStreams file;
    file.ReadPictures(0.0, 10.0);
    const FilePlace sound = file.Read(kSound, 5000.0);
    EXPECT_TRUE(file.joins.Undecided(kSound, sound));
    EXPECT_TRUE(file.joins.OtherDueBy(kSound, sound)) << "the pictures are read on for it";
    file.ReadPictures(10.0, 12.0);
    EXPECT_TRUE(file.joins.Undecided(kSound, sound)) << "pictures on their own clock tell nothing";
    const FilePlace picture = file.Read(kPicture, 5000.0);
    file.ReadPictures(5000.04, 5000.5);
    EXPECT_EQ(file.joins.VerdictAt(kSound, sound), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kSound, sound), 12.0 - 5000.0, 0.01);
    EXPECT_NEAR(file.Offset(kPicture, picture), 12.0 - 5000.0, 0.01);
}

// MPEG-TS files put together: a demuxer hands the last pictures of a recording without sound out
// only once its next picture begins, a recording on, after that recording's sound. Stored in the
// multiplex before the sound's, those pictures begin their stream; the sound begins the later
// recording apart, which starts where they ended once the pictures come onto its clock (at its
// picture: the sound's lead of less than one of its frames is its coder's priming).
TEST(StampJoins, PicturesStoredBeforeTheSoundButHandedOutAfterItBeginTheirStream)
{
    TwoStreams file(kPictureFrame, true);
    file.joins.NoteMultiplexStart(50000);
    file.pos = 60000;
    const FilePlace sound = file.ReadSound(3600.0, 3610.0);
    file.pos = 1000;
    const FilePlace first = file.Read(kPicture, 1.4, 2.0);
    file.Read(kPicture, 3.4, 2.0);
    EXPECT_FALSE(file.joins.Undecided(kPicture, first));
    EXPECT_TRUE(file.joins.Undecided(kSound, sound));
    file.pos = 900000;
    const FilePlace joined = file.Read(kPicture, 3600.01);
    file.ReadPictures(3600.05, 3601.0);
    EXPECT_EQ(file.joins.VerdictAt(kSound, sound), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kSound, sound), 5.4 - 3600.01, 0.001);
    EXPECT_NEAR(file.Offset(kPicture, joined), 5.4 - 3600.01, 0.001);
    EXPECT_EQ(file.Offset(kPicture, first), 0.0);
}

// A slideshow joined on after moving pictures learns its step from its own pictures, not from
// the other clock's: its last picture lasts as long as the sound beside it, and a recording
// without sound joined after it starts where that sound ended, not the minute its clock runs on.
TEST(StampJoins, ASlideshowJoinedAfterMovingPicturesLastsAsLongAsItsSound)
{
    TwoStreams file;
    file.ReadBoth(0.0, 2.0);
    double sound = 400.0;
    for (const double picture : {400.0, 419.0, 434.0})
    {
        file.Read(kPicture, picture);
        for (; sound < picture + 19.0 && sound < 459.0; sound += kSoundFrame)
            file.Read(kSound, sound);
    }
    for (; sound < 459.0; sound += kSoundFrame)
        file.Read(kSound, sound);
    const FilePlace last = file.Read(kPicture, 519.0);
    file.ReadPictures(519.04, 520.0);
    file.joins.DecideWithout(kPicture, last);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, last), Verdict::Joined);
    const double soundEnded = sound + file.Offset(kSound, {file.pos - 1000, 0});
    EXPECT_NEAR(file.Offset(kPicture, last), soundEnded - 519.0, 0.05);
}

// A slideshow's last picture lasts as long as the sound beside it, which may run on past two of
// its steps by the sound's lag behind its picture (a still of 16 s after a step of 8 s, its
// sound 0.6 s late): a recording without sound joined a minute on after it starts where that
// sound ended. Music running on half a minute past the pictures is no measure of the last
// picture, and the jump beside nothing is the pictures' own.
TEST(StampJoins, ALastStillLastsAsLongAsItsSoundLaggingBehindIt)
{
    const struct
    {
        const char* what;
        double soundPast;
        Verdict verdict;
    } cases[] = {
        {"sound 0.6 s late", 16.6, Verdict::Joined},
        {"music 30 s longer", 46.0, Verdict::Alone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoStreams file;
        double sound = 400.6;
        const double pictures[] = {400.0, 425.0, 427.0, 443.0, 451.0};
        const double soundEnd = 451.0 + c.soundPast;
        for (const double picture : pictures)
        {
            file.Read(kPicture, picture);
            for (; sound < picture + 2.0 && sound < soundEnd; sound += kSoundFrame)
                file.Read(kSound, sound);
        }
        for (; sound < soundEnd; sound += kSoundFrame)
            file.Read(kSound, sound);
        const FilePlace joined = file.Read(kPicture, soundEnd + 60.0);
        file.ReadPictures(soundEnd + 60.04, soundEnd + 61.0);
        file.joins.DecideWithout(kPicture, joined);
        EXPECT_EQ(file.joins.VerdictAt(kPicture, joined), c.verdict);
        if (c.verdict == Verdict::Joined)
        {
            EXPECT_NEAR(file.Offset(kPicture, joined), sound - (soundEnd + 60.0), 0.05);
        }
    }
}

// What is not a join: one stream's jump alone (sound lost, a still screen left out, damage). A
// step on within the other stream's stamps is decided at once; the others at the other stream's
// first packet after them that runs past them, or where the file holds none.
TEST(StampJoins, AJumpOfOneStreamAloneIsNoJoin)
{
    const struct
    {
        const char* what;
        int jumping;
        double step;
    } cases[] = {
        {"a still screen of 12 s left out", kPicture, 12.0},
        {"sound stamped 5 s back", kSound, -5.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoStreams file;
        file.ReadBoth(0.0, 1.0);
        const int other = c.jumping == kPicture ? kSound : kPicture;
        const FilePlace jump = file.Read(c.jumping, 1.0 + c.step);
        EXPECT_TRUE(file.joins.Undecided(c.jumping, jump));
        // The other stream's packets stored after it that do not run past where the jumping one
        // had come to tell nothing yet.
        const FilePlace next = file.Read(other, 1.0);
        file.Read(c.jumping, 1.0 + c.step + 0.04);
        EXPECT_TRUE(file.joins.Undecided(c.jumping, jump));
        const double frame = other == kPicture ? kPictureFrame : kSoundFrame;
        for (double at = 1.0 + frame; at < 1.35; at += frame)
            file.Read(other, at);
        EXPECT_FALSE(file.joins.Undecided(c.jumping, jump));
        EXPECT_EQ(file.joins.VerdictAt(c.jumping, jump), Verdict::Alone);
        EXPECT_EQ(file.Offset(c.jumping, jump), 0.0);
        EXPECT_EQ(file.Offset(other, next), 0.0);
    }

    // Sound lost while the pictures go on: a step within where their stamps have come to is
    // decided at once; one past them once the pictures go on past where the sound had come to.
    TwoStreams lost;
    lost.ReadBoth(0.0, 1.0);
    lost.ReadPictures(1.0, 1.5);
    const FilePlace within = lost.Read(kSound, 1.3);
    EXPECT_EQ(lost.joins.VerdictAt(kSound, within), Verdict::Alone) << "sound lost";
    const FilePlace past = lost.Read(kSound, 2.5);
    EXPECT_TRUE(lost.joins.Undecided(kSound, past));
    lost.ReadPictures(1.5, 1.6);
    EXPECT_EQ(lost.joins.VerdictAt(kSound, past), Verdict::Alone) << "sound lost";

    // A picture of its own length 13 s on, and the sound read after it stepping over a hole of
    // its own: the sound went on, on the clock the picture was on.
    TwoStreams hole;
    hole.ReadBoth(0.0, 2.0);
    const FilePlace still = hole.Read(kPicture, 15.0);
    ASSERT_TRUE(hole.joins.ConfirmWithout(kPicture, still));
    hole.Read(kSound, 3.3);
    EXPECT_EQ(hole.joins.VerdictAt(kPicture, still), Verdict::Alone);
    EXPECT_EQ(hole.Offset(kPicture, still), 0.0);

    // A jump decided without while an earlier one of its stream waits: the earlier is decided
    // first, then it (a reader that asks again until it is decided would otherwise ask forever).
    TwoStreams twice;
    twice.ReadBoth(0.0, 1.0);
    const FilePlace first = twice.ReadSound(3600.0, 3601.0);
    const FilePlace second = twice.Read(kSound, 9000.0);
    ASSERT_TRUE(twice.joins.Undecided(kSound, first));
    twice.joins.DecideWithout(kSound, second);
    EXPECT_FALSE(twice.joins.Undecided(kSound, first));
    EXPECT_FALSE(twice.joins.Undecided(kSound, second));
    EXPECT_NEAR(twice.Offset(kSound, second), twice.Offset(kSound, first) + 3601.0 - 9000.0, 0.05)
        << "the later recording follows the earlier one where it was moved to";
}

// Frames that move without a jump: pictures reordered by their B-frames, sound whose last frame
// before a gap records the gap as its length (as an MP4 stores it), a slideshow's pictures 12 s
// apart that last as long, and a slideshow stamped 12 s apart whose stream declares pictures of
// 1.33 s (MPEG-2 in MPEG-TS): its steps are learned from its stamps.
TEST(StampJoins, WhatFramesExplainIsNoJump)
{
    TwoStreams reordered;
    reordered.ReadBoth(0.0, 0.4);
    for (double at : {0.52, 0.44, 0.48, 0.64, 0.56, 0.6})
        EXPECT_FALSE(reordered.joins.Undecided(kPicture, reordered.Read(kPicture, at)));

    TwoStreams mp4;
    mp4.ReadBoth(0.0, 0.4);
    mp4.Read(kSound, 0.4, 60.0);
    const FilePlace picture = mp4.Read(kPicture, 60.4);
    const FilePlace sound = mp4.Read(kSound, 60.41);
    mp4.Read(kPicture, 60.44);
    EXPECT_NEAR(mp4.Offset(kPicture, picture), 0.4 + kSoundFrame - 60.4, 1e-4)
        << "the gap recorded as a length is still a join's";
    EXPECT_NEAR(mp4.Offset(kSound, sound), 0.4 + kSoundFrame - 60.4, 1e-4);

    for (const double declared : {12.0, 1.334667})
    {
        SCOPED_TRACE(declared);
        TwoStreams slideshow(declared);
        for (int picture = 0; picture < 6; ++picture)
        {
            const FilePlace at = slideshow.Read(kPicture, 12.0 * picture, declared);
            if (picture > 1)
            {
                EXPECT_EQ(slideshow.joins.VerdictAt(kPicture, at), Verdict::None)
                    << "picture " << picture;
            }
            for (double s = 12.0 * picture; s < 12.0 * (picture + 1); s += kSoundFrame)
                slideshow.Read(kSound, s);
        }
    }
}

// A slideshow of pictures of their own lengths in Matroska, whose packets carry no decoding stamp
// and whose opening declares no reordering: x264 stores the picture at 43 s after the one at 58 s
// that it leads, and the muxer each picture after the sound up to its decoding time. The picture
// at 43 s fills in behind the step to 58 s, which is undone, and is no step back itself. Taken for
// one, it was a cut's lead-in, and the three stills from 43 s on were never shown.
TEST(StampJoins, ASlideshowsReorderedPictureIsNoStepBack)
{
    TwoStreams file(kPictureFrame, false, kSoundFrame, 0);
    file.decodeStamps = false;
    const struct
    {
        double stamp, decoded;
    } stored[] = {{0.0, 0.0},   {11.0, 0.0},  {31.0, 11.0}, {58.0, 31.0},
                  {43.0, 43.0}, {65.0, 58.0}, {86.0, 65.0}};
    std::vector<FilePlace> pictures;
    double sound = 0.0;
    for (const auto& picture : stored)
    {
        for (; sound < picture.decoded; sound += kSoundFrame)
            file.Read(kSound, sound);
        pictures.push_back(file.Read(kPicture, picture.stamp, 2.65));
    }
    for (; sound < 108.0; sound += kSoundFrame)
        file.Read(kSound, sound);
    for (const size_t reordered : {3, 4})
    {
        EXPECT_FALSE(file.joins.Undecided(kPicture, pictures[reordered]));
        EXPECT_EQ(file.joins.VerdictAt(kPicture, pictures[reordered]), Verdict::None);
    }
    for (const FilePlace& picture : pictures)
        EXPECT_EQ(file.Offset(kPicture, picture), 0.0);
}

// A slideshow stored after its sound, as x264 stores one, read by the pictures' own reading: a
// hole in the sound, then a still 8 s on and the picture after it, which lands among the sound's
// stamps and is that hole's partner. The still waits on the hole before it, and the hole follows
// its partner, decided at once, waiting on nothing of the partner's stream stored after it.
// Before, each waited on the other until the reading's end decided both, and the still was held
// 19 s.
TEST(StampJoins, AJumpWhosePartnerIsDecidedWaitsOnNothingStoredAfterIt)
{
    TwoStreams file;
    file.Read(kPicture, 0.0);
    file.Read(kPicture, 2.0);
    file.ReadSound(0.0, 3.0);
    // The pictures' own reading, started at a cluster far on.
    file.view = file.joins.NewView(file.view, kPicture);
    file.pos = 1000000;
    file.ReadSound(20.0, 24.0);
    const FilePlace hole = file.ReadSound(24.5, 27.0);
    const FilePlace still = file.Read(kPicture, 10.0);
    file.Read(kPicture, 24.2);
    file.ReadSound(file.soundNext, 28.0);
    EXPECT_FALSE(file.joins.Undecided(kSound, hole)) << "the hole follows its partner at once";
    EXPECT_EQ(file.Offset(kSound, hole), 0.0);
    file.joins.DecideWithout(kPicture, still);
    EXPECT_EQ(file.Offset(kPicture, still), 0.0);
}

// The same, where the pictures' own reading started past the join before them: it read the
// pictures' jump an hour on blind, to be decided by the main reading, which knows the sound. The
// hole's partner, decided at once, takes that join's offset, so the hole waits for the join
// rather than following its partner at once on the offset before it.
TEST(StampJoins, AJumpWhosePartnerIsDecidedWaitsForTheJoinBeforeItThatMovesThePartner)
{
    TwoStreams file(kPictureFrame, false, kSoundFrame, 0);
    file.Read(kPicture, 0.0, 2.0);
    file.Read(kPicture, 2.0, 1.0);
    file.ReadSound(0.0, 3.0);
    const int64_t mainPos = file.pos;
    const StampJoins::View main = file.StartPicturesOwnReading();
    const FilePlace join = file.Read(kPicture, 3603.0, 1.0);
    file.ReadSound(3603.0, 3608.0);
    const FilePlace hole = file.ReadSound(3609.5, 3611.0);
    file.Read(kPicture, 3609.2, 1.0);
    file.ReadSound(file.soundNext, 3612.0);
    EXPECT_TRUE(file.joins.Undecided(kSound, hole)) << "the join before it is not decided yet";

    file.view = main;
    file.pos = mainPos;
    file.ReadSound(3603.0, 3604.0);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, join), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, join), 3.0 - 3603.0, 0.01);
    EXPECT_FALSE(file.joins.Undecided(kSound, hole));
    EXPECT_EQ(file.Offset(kSound, hole), file.Offset(kPicture, join));
}

// A slideshow x264 stored after the first seconds of its sound, read by the pictures' own reading
// from their first cluster before the main reading had read any sound: the sound it takes up there
// began unseen before, so the first picture, stamped before where the sound was taken up, is on
// the sound's clock, not a later recording's apart from it. Taken for one, it was joined to the
// sound's gap that the main reading then met, and every picture came 2 s late.
TEST(StampJoins, AStreamTakenUpAfreshBeganUnseenBefore)
{
    TwoStreams file(3.0, false, kSoundFrame, 0);
    const StampJoins::View main = file.StartPicturesOwnReading();
    file.ReadSound(15.3, 15.4);
    const FilePlace first = file.Read(kPicture, 1.4, 4.0);
    file.Read(kPicture, 5.4, 3.0);
    file.ReadSound(file.soundNext, 15.6);

    file.view = main;
    file.pos = 0;
    file.ReadSound(1.4, 3.4);
    const FilePlace gap = file.ReadSound(4.2, 15.3);
    EXPECT_FALSE(file.joins.BeginsApart(kPicture, first));
    EXPECT_EQ(file.Offset(kPicture, first), 0.0);
    EXPECT_EQ(file.Offset(kSound, gap), 0.0);
}

// A slideshow whose pictures Matroska stored after all its sound, two parts on one clock 60 s
// apart: the pictures' own reading, started at their first cluster, read their 85 s step blind,
// and it was forced as theirs before the main reading, which has read no picture yet, came to
// the sound's 60 s jump, which it forced in turn. No reading read the two beside each other, yet
// both go from where the first part ended onto one clock: the sound follows the pictures. Before,
// it was joined on alone, 60 s early.
TEST(StampJoins, AJumpNoReadingReadBesideTheOtherStreamsFollowsItsTwin)
{
    TwoStreams file(kPictureFrame, false, kSoundFrame, 0);
    file.decodeStamps = false;
    const StampJoins::View main = file.StartPicturesOwnReading();
    file.Read(kPicture, 1.42);
    file.Read(kPicture, 26.42);
    const FilePlace still = file.Read(kPicture, 111.42);
    file.Read(kPicture, 135.42);
    file.ReadSound(172.4, 173.0);
    file.joins.DecideWithout(kPicture, still);
    ASSERT_EQ(file.joins.VerdictAt(kPicture, still), Verdict::Alone);

    file.view = main;
    file.pos = 0;
    file.ReadSound(1.4, 51.4);
    const FilePlace jump = file.ReadSound(111.8, 113.0);
    file.joins.DecideWithout(kSound, jump);
    EXPECT_EQ(file.Offset(kSound, jump), file.Offset(kPicture, still));
}

// Moving pictures without sound, then, on the same clock, stills whose sound starts 1.2 s after
// the first of them (an MP4 stores that sound among the moving pictures and hands it out after
// the second still, by decoding stamps). The sound's first packet begins beside the first still,
// on its clock: the still's 3-s step is its own length, no join. Before, the two were joined, and
// the sound and every picture after the first still came 1.15 s early.
TEST(StampJoins, AStreamBeginningBesideTheOthersLastFrameBeforeItsJumpIsNoPartner)
{
    TwoStreams file;
    file.ReadPictures(1.48, 8.52);
    const FilePlace step = file.Read(kPicture, 11.48);
    const FilePlace sound = file.ReadSound(9.669, 12.0);
    file.Read(kPicture, 32.48);
    file.ReadSound(file.soundNext, 14.0);
    EXPECT_FALSE(file.joins.Undecided(kPicture, step));
    EXPECT_EQ(file.Offset(kPicture, step), 0.0);
    EXPECT_EQ(file.Offset(kSound, sound), 0.0);
}

// The same jump read blind, and forced before any reading could decide it (its frames are due): a
// step a still may stand over is taken as the pictures' own, what the sound did there not being
// known; one further than a frame lasts is a break no still stands over, and is decided as where
// the sound has no packet after it: a join, the two having ended together.
TEST(StampJoins, ABlindJumpForcedIsAJoinOnlyPastTheLongestFrame)
{
    const StepVerdict cases[] = {{1800.0, Verdict::Alone}, {3624.0, Verdict::Joined}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        TwoStreams file(kPictureFrame, false, kSoundFrame, 0);
        for (const double still : {0.0, 1.0, 2.0})
            file.Read(kPicture, still, 1.0);
        file.ReadSound(0.0, 3.0);
        file.view = file.joins.NewView(file.view, kPicture);
        file.pos = 1000000;
        const FilePlace jump = file.Read(kPicture, 3.0 + c.step, 1.0);
        ASSERT_TRUE(file.joins.Undecided(kPicture, jump));
        file.joins.DecideWithout(kPicture, jump);
        EXPECT_EQ(file.joins.VerdictAt(kPicture, jump), c.verdict);
        EXPECT_NEAR(file.Offset(kPicture, jump), c.verdict == Verdict::Joined ? -c.step : 0.0,
                    0.01);
    }
}

// Two readings of one file decide each jump once: the one that reaches it first decides it, and
// the other takes that decision where it reaches the same place, though what it reads after it
// would have told otherwise.
TEST(StampJoins, EachJumpIsDecidedOnceForTheFile)
{
    TwoStreams file;
    file.ReadBoth(0.0, 1.0);
    const StampJoins::View second = file.joins.NewView(file.view);
    const int64_t jumpAt = file.pos;
    const FilePlace jump = file.Read(kPicture, 3600.0);
    file.ReadSound(1.0, 1.35);
    file.Read(kPicture, 3600.04);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, jump), Verdict::Alone);

    file.view = second;
    file.pos = jumpAt;
    file.Read(kPicture, 3600.0);
    file.pos += 5000;
    file.Read(kSound, 3600.0);
    file.Read(kPicture, 3600.04);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, jump), Verdict::Alone);
    EXPECT_EQ(file.Offset(kPicture, jump), 0.0);
}

// A Matroska remux of recordings joined with a slideshow records one length for every picture,
// the rate it guessed over the whole file: 2 s, over moving pictures 0.04 s apart. Their stamps
// belie it, from the first one's on: a step of 1.9 s once the sound has ended starts the
// slideshow where the pictures ended. Before, the step was taken for the 2 s the last moving
// picture records, and the slideshow came 1.9 s late.
TEST(StampJoins, PicturesRecordingALengthTheirStampsBelieGoOnByTheirStamps)
{
    TwoStreams file(2.0, false, kSoundFrame, 0);
    file.decodeStamps = false;
    file.pictureRecorded = 2.0;
    file.Read(kPicture, 0.0);
    const FilePlace second = file.Read(kPicture, 0.04);
    file.ReadBoth(0.08, 5.0, 0.92);
    const FilePlace still = file.Read(kPicture, 6.9);
    const FilePlace next = file.Read(kPicture, 9.9);
    file.joins.DecideWithout(kPicture, next);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, second), Verdict::None);
    EXPECT_EQ(file.Offset(kPicture, second), 0.0);
    EXPECT_EQ(file.joins.VerdictAt(kPicture, still), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, still), 5.0 - 6.9, 0.05);
}

// A Matroska slideshow without sound, then, 22 hours on, a recording whose sound the file stores
// ahead of every picture, so that the file begins with it. The pictures' own reading, started at
// their first cluster, reads their join onto the sound's clock blind; the main reading then
// reads the sound's first packet, stored before that join and stamped where it lands. That
// packet begins the recording the pictures jumped to: the two are one join, and the sound moves
// with the pictures. Before, the sound kept its stamps, 22 hours from the pictures' first.
TEST(StampJoins, AStreamBeginningWhereTheOthersJumpLandsJoinsIt)
{
    TwoStreams file(kPictureFrame, false, kSoundFrame, 0);
    file.decodeStamps = false;
    const StampJoins::View main = file.StartPicturesOwnReading();
    file.Read(kPicture, 1.4);
    const FilePlace still = file.Read(kPicture, 6.4);
    const FilePlace join = file.Read(kPicture, 79211.4);
    file.Read(kPicture, 79224.4);

    file.view = main;
    file.pos = 0;
    const FilePlace sound = file.ReadSound(79212.29, 79214.0);
    // The first still's step, which no reading read beside the sound, is forced as the player
    // does once the still after it is needed.
    file.joins.DecideWithout(kPicture, still);
    ASSERT_EQ(file.joins.VerdictAt(kPicture, join), Verdict::Joined);
    EXPECT_NEAR(file.Offset(kPicture, join), 11.4 - 79211.4, 0.05);
    EXPECT_NEAR(file.Offset(kSound, sound), file.Offset(kPicture, join), 1e-6);
}

// Pictures stored after their sound (an encoder's look-ahead holds them back) are read first by
// a reading of their own that starts where the first of them lies. The sound's first packet,
// stored long before them but read after, is no start of the recording that a jump of theirs
// (2.4 s on, blind to the sound) might begin: the sound is not moved.
TEST(StampJoins, ASoundStoredBeforeAJumpOnlyAnotherReadingReadBeginsNothing)
{
    TwoStreams file;
    const StampJoins::View main = file.StartPicturesOwnReading();
    file.ReadPictures(1.4, 2.0);
    const FilePlace step = file.Read(kPicture, 4.4);
    file.ReadPictures(4.44, 4.6);

    file.view = main;
    file.pos = 0;
    const FilePlace firstSound = file.ReadSound(2.99, 6.0);
    EXPECT_EQ(file.joins.VerdictAt(kSound, firstSound), Verdict::None);
    EXPECT_EQ(file.Offset(kSound, firstSound), 0.0);
    EXPECT_NE(file.joins.VerdictAt(kPicture, step), Verdict::Joined);
    EXPECT_EQ(file.Offset(kPicture, step), 0.0);
}

} // namespace
