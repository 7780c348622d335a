#pragma once

// What a playing video put out, step by step: the sound it wrote to its streaming buffer as it is
// heard (silence where the buffer starved and the sound that fell due meanwhile skipped), and the
// play time at which each picture reached the texture, with the number it shows when its file
// numbers them. The checks on it name what went wrong; the sync measure holds the seconds' markers
// heard against the pictures shown.

#include "Render/PVideoPlayer.h"
#include "platform/audio/SoundStream.h"
#include "tests/platform/video/TestVideoFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class PlayRecorder
{
  public:
    // Takes what Play already wrote ahead. With `readNumbers`, each picture's number is read off
    // the texture as it is written (see VideoSpec::numberedPictures).
    explicit PlayRecorder(const CPVideoPlayer& player, bool readNumbers = false)
        : player(player), sound(player.GetSoundStream()), readNumbers(readNumbers)
    {
        Take(0.0);
    }

    // After each step of the player, at its play time. The player writes one picture a step at
    // most, so the texture holds the one just counted.
    void Take(double playTime)
    {
        for (; pictures < player.GetFrameState(); ++pictures)
        {
            pictureTimes.push_back(playTime);
            if (readNumbers)
                pictureNumbers.push_back(ReadNumber());
        }
        // A sound the file shows only mid-play is taken up there; its buffer counts from the
        // play's start.
        if (!sound)
            sound = player.GetSoundStream();
        if (!sound)
            return;
        skipped += sound->Starved() - starved;
        starved = sound->Starved();
        const std::vector<uint8_t>& ring = sound->Bytes();
        while (written < sound->Written())
        {
            // In runs: of silence, then of sound up to the ring's end.
            const uint64_t left = sound->Written() - written;
            const size_t at = tapeBytes.size();
            if (skipped > 0)
            {
                const uint64_t silent = std::min(skipped, left);
                tapeBytes.resize(at + silent, 0);
                skipped -= silent;
                written += silent;
                continue;
            }
            const uint64_t from = written % ring.size();
            const uint64_t run = std::min<uint64_t>(left, ring.size() - from);
            tapeBytes.insert(tapeBytes.end(), ring.begin() + from, ring.begin() + from + run);
            written += run;
        }
    }

    bool HasSound() const { return sound != nullptr; }
    int Rate() const { return sound ? static_cast<int>(sound->Format().samplesPerSec) : 0; }
    int Channels() const { return sound ? sound->Format().channels : 0; }

    // The heard sound's samples, interleaved.
    std::vector<int16_t> Tape() const
    {
        std::vector<int16_t> samples(tapeBytes.size() / 2);
        std::memcpy(samples.data(), tapeBytes.data(), samples.size() * 2);
        return samples;
    }

    // Play times at which each picture was written.
    const std::vector<double>& PictureTimes() const { return pictureTimes; }
    // The number each of them showed; -1 where the texture could not be read.
    const std::vector<int>& PictureNumbers() const { return pictureNumbers; }

  private:
    int ReadNumber() const
    {
        plat::Texture* texture = player.GetVideoTexture();
        plat::LockedRect rect;
        if (!texture || texture->LockRect(0, rect, 0) != plat::kOk)
            return -1;
        const CPVideoRect& source = player.GetSourceRect();
        const auto* bits = static_cast<const uint8_t*>(rect.bits);
        const std::vector<uint8_t> copy(bits,
                                        bits + size_t(rect.pitch) * player.GetTextureHeight());
        texture->UnlockRect(0);
        return videotest::ReadPictureNumber(source.right - source.left, source.bottom - source.top,
                                            [&](int x, int y)
                                            {
                                                const videotest::Rgb c = videotest::PixelAt(
                                                    copy, rect.pitch, texture->GetFormat(), x, y);
                                                return (c.r + c.g + c.b) / 3;
                                            });
    }

    const CPVideoPlayer& player;
    const plat::SoundStream* sound;
    bool readNumbers;
    std::vector<int> pictureNumbers;
    int32_t pictures = 0;
    uint64_t written = 0;
    uint64_t starved = 0;
    uint64_t skipped = 0;
    std::vector<uint8_t> tapeBytes;
    std::vector<double> pictureTimes;
};

namespace videocheck
{

// The heard sound of one channel, in sample frames from the start of the time line.
struct Sound
{
    std::vector<int16_t> samples;
    int rate = 0;

    double Seconds(size_t at) const { return rate > 0 ? double(at) / rate : 0.0; }
};

inline Sound FirstChannel(const PlayRecorder& recorder)
{
    Sound sound;
    sound.rate = recorder.Rate();
    const std::vector<int16_t> tape = recorder.Tape();
    const size_t channels = std::max(recorder.Channels(), 1);
    sound.samples.reserve(tape.size() / channels);
    for (size_t at = 0; at + channels <= tape.size(); at += channels)
    {
        // Silence only where every channel is silent: the tone is in all of them.
        bool silent = true;
        for (size_t c = 0; c < channels; ++c)
            silent = silent && tape[at + c] == 0;
        sound.samples.push_back(silent ? 0 : tape[at] != 0 ? tape[at] : 1);
    }
    return sound;
}

// From the first sample that is not silent to the last, inclusive; empty when all is silent.
struct Span
{
    size_t first = 0;
    size_t end = 0;
    bool Empty() const { return end <= first; }
};

inline Span SoundSpan(const Sound& sound)
{
    const auto& s = sound.samples;
    const auto first = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
    if (first == s.end())
        return {};
    const auto last = std::find_if(s.rbegin(), s.rend(), [](int16_t v) { return v != 0; });
    return {size_t(first - s.begin()), size_t(s.rend() - last)};
}

inline double SpanSeconds(const Sound& sound)
{
    const Span span = SoundSpan(sound);
    return sound.Seconds(span.end - span.first);
}

// A run of silence: where it starts and how long it lasts, in seconds.
struct Silence
{
    double at = 0.0;
    double seconds = 0.0;
};

// Runs of silence of `shortest` seconds or more between the first sound and the last.
inline std::vector<Silence> SilenceRuns(const Sound& sound, double shortest = 0.02)
{
    std::vector<Silence> found;
    const Span span = SoundSpan(sound);
    const size_t least = static_cast<size_t>(shortest * sound.rate);
    size_t run = 0;
    for (size_t at = span.first; at < span.end; ++at)
    {
        if (sound.samples[at] == 0)
        {
            ++run;
            continue;
        }
        if (run >= least && run > 0)
            found.push_back({sound.Seconds(at - run), sound.Seconds(run)});
        run = 0;
    }
    return found;
}

// The same, as "at 4.20 s: 0.250 s" each.
inline std::vector<std::string> Silences(const Sound& sound, double shortest = 0.02)
{
    std::vector<std::string> found;
    for (const Silence& silence : SilenceRuns(sound, shortest))
    {
        std::ostringstream text;
        text.precision(3);
        text << "at " << silence.at << " s: " << silence.seconds << " s";
        found.push_back(text.str());
    }
    return found;
}

// A residual of the tone's recurrence larger than this, against the tone's level, is a cut: the
// tone's own is a rounding error, a lossy codec's under a hundredth, a cut's mostly above 0.5
// (but near nothing for a cut of a whole number of the tone's periods).
constexpr double kCutResidual = 0.05;

// Places where the tone of `hz` is cut (its phase jumps: sound missing, or sound played twice),
// as the play times at which they are heard. A sine holds x[n] = 2 cos(w) x[n-1] - x[n-2]; the
// edges of the sound, where a lossy codec fades it in and out, are left out.
inline std::vector<double> Cuts(const Sound& sound, double hz, double edgeSeconds = 0.1)
{
    std::vector<double> found;
    const Span span = SoundSpan(sound);
    const size_t edge = static_cast<size_t>(edgeSeconds * sound.rate);
    if (span.Empty() || span.end - span.first <= 2 * edge + 2)
        return found;
    const auto& x = sound.samples;
    int16_t level = 0;
    for (size_t at = span.first; at < span.end; ++at)
        level = std::max<int16_t>(level, static_cast<int16_t>(std::abs(x[at])));
    const double c = 2.0 * std::cos(2.0 * M_PI * hz / sound.rate);
    size_t lastCut = 0;
    for (size_t n = span.first + edge + 2; n < span.end - edge; ++n)
    {
        const double residual = x[n] - c * x[n - 1] + x[n - 2];
        if (std::abs(residual) <= kCutResidual * level)
            continue;
        // One cut disturbs a few samples.
        if (found.empty() || n - lastCut > static_cast<size_t>(sound.rate / 100))
            found.push_back(sound.Seconds(n));
        lastCut = n;
    }
    return found;
}

// The longest time a picture stood: between two pictures, and from the first step to the first.
inline double LongestStill(const std::vector<double>& pictureTimes)
{
    double longest = 0.0;
    for (size_t at = 1; at < pictureTimes.size(); ++at)
        longest = std::max(longest, pictureTimes[at] - pictureTimes[at - 1]);
    return longest;
}

// --- The seconds' markers and the sync measure ---------------------------------------------------

// A marker heard: the play time of the second it starts (the burst's middle less half its
// length), and its kind (the second modulo videotest::kMarkerKinds).
struct Marker
{
    double at = 0.0;
    int kind = 0;
};

// A marker's pitch counts as heard where its level, measured over 20 ms, passes 40% of the
// marker's: the tone leaks under a twentieth of its level into the nearest marker pitch, a marker
// as little into its neighbours', and lossy codecs keep a marker well above it.
constexpr double kMarkerThreshold = 0.4 * videotest::kMarkerLevel * 32767.0;

// The markers in the heard sound, in order. Each pitch is brought down to 0 Hz and smoothed by
// two 10 ms running sums (a 20 ms triangle); each run above the threshold is one marker, placed
// at its level's centre of mass above the threshold, which a burst's symmetry puts at its middle.
inline std::vector<Marker> FindMarkers(const Sound& sound)
{
    std::vector<Marker> found;
    if (sound.rate <= 0)
        return found;
    // The marker pitches lie under 3 kHz: at rates far above 12 kHz every few samples are
    // averaged into one first, which keeps them all above 90% of their level.
    const size_t every = static_cast<size_t>(std::max(1, sound.rate / 12000));
    const double rate = double(sound.rate) / double(every);
    std::vector<float> x(sound.samples.size() / every);
    for (size_t at = 0; at < x.size(); ++at)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < every; ++i)
            sum += sound.samples[at * every + i];
        x[at] = sum / float(every);
    }
    // An average stands for its samples' middle.
    const double middle = (double(every) - 1.0) / 2.0 / sound.rate;
    const size_t half = std::max<size_t>(1, static_cast<size_t>(std::lround(0.01 * rate)));
    if (x.size() < 2 * half)
        return found;
    // Levels are compared squared, and the sums kept as pairs of reals: the level's root and
    // complex arithmetic's checks cost more than the rest.
    const double scale = 2.0 / (double(half) * double(half));
    const double threshold = kMarkerThreshold / scale;
    for (int kind = 0; kind < videotest::kMarkerKinds; ++kind)
    {
        const double w = 2.0 * M_PI * videotest::MarkerHz(kind) / rate;
        const double turnRe = std::cos(w), turnIm = -std::sin(w);
        double re = 1.0, im = 0.0;
        std::vector<double> firstRing(2 * half), secondRing(2 * half);
        double firstRe = 0.0, firstIm = 0.0, secondRe = 0.0, secondIm = 0.0;
        double weight = 0.0, moment = 0.0;
        size_t ring = 0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            // The phasor is set afresh now and then, so that rounding does not build up.
            if (n % 4096 == 0)
            {
                re = std::cos(w * double(n));
                im = -std::sin(w * double(n));
            }
            const double productRe = x[n] * re, productIm = x[n] * im;
            const double nextRe = re * turnRe - im * turnIm;
            im = re * turnIm + im * turnRe;
            re = nextRe;
            firstRe += productRe - firstRing[2 * ring];
            firstIm += productIm - firstRing[2 * ring + 1];
            firstRing[2 * ring] = productRe;
            firstRing[2 * ring + 1] = productIm;
            secondRe += firstRe - secondRing[2 * ring];
            secondIm += firstIm - secondRing[2 * ring + 1];
            secondRing[2 * ring] = firstRe;
            secondRing[2 * ring + 1] = firstIm;
            ring = ring + 1 == half ? 0 : ring + 1;
            const double squared = secondRe * secondRe + secondIm * secondIm;
            const bool above = squared > threshold * threshold;
            if (above)
            {
                // Each sum is centred (half - 1) / 2 samples before its last.
                const double over = std::sqrt(squared) - threshold;
                weight += over;
                moment += over * (double(n) - double(half - 1));
            }
            if (weight > 0.0 && (!above || n + 1 == x.size()))
            {
                found.push_back(
                    {moment / weight / rate + middle - videotest::kMarkerSeconds / 2, kind});
                weight = moment = 0.0;
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Marker& a, const Marker& b) { return a.at < b.at; });
    return found;
}

// A second of the file heard: its number and the play time at which its marker was heard.
struct HeardSecond
{
    int second = 0;
    double at = 0.0;
};

// Each marker as the second of its kind nearest to where it was heard, the file's time being the
// play time plus `lineZero`: so a marker heard up to 7 s from its second is told right.
inline std::vector<HeardSecond> HeardSeconds(const std::vector<Marker>& markers, double lineZero)
{
    std::vector<HeardSecond> heard;
    const int kinds = videotest::kMarkerKinds;
    for (const Marker& marker : markers)
    {
        const double fileTime = marker.at + lineZero;
        const int second =
            marker.kind + kinds * static_cast<int>(std::lround((fileTime - marker.kind) / kinds));
        heard.push_back({second, marker.at});
    }
    return heard;
}

// The pictures shown, as the play time of the picture of each time of the file. A picture is
// taken within the step that ends at the time recorded for it, so it counts as shown at the
// step's middle.
class PictureClock
{
  public:
    // `times` and `numbers` as the recorder has them; `stamps` each picture's time in the file
    // by its number (NaN: none); `lineZero` the file's time at play time 0.
    PictureClock(const std::vector<double>& times, const std::vector<int>& numbers,
                 const std::vector<double>& stamps, double lineZero, double step)
        : lineZero(lineZero)
    {
        for (size_t at = 0; at < times.size() && at < numbers.size(); ++at)
        {
            const int number = numbers[at];
            if (number < 0 || size_t(number) >= stamps.size() || std::isnan(stamps[number]) ||
                firstShown.count(number))
                continue;
            firstShown[number] = shown.size();
            shown.push_back({number, stamps[number], times[at] - step / 2});
        }
        byStamp = shown;
        std::stable_sort(byStamp.begin(), byStamp.end(),
                         [](const Shown& a, const Shown& b) { return a.stamp < b.stamp; });
    }

    struct Shown
    {
        int number = 0;
        double stamp = 0.0;
        double at = 0.0; // play time
    };

    // The play time at which the file's time `fileTime` was shown: that of the shown picture of
    // the latest stamp not after it, plus the time since the stamp; NaN before the first.
    double ShownAt(double fileTime) const
    {
        const auto after = std::upper_bound(byStamp.begin(), byStamp.end(), fileTime,
                                            [](double t, const Shown& s) { return t < s.stamp; });
        if (after == byStamp.begin())
            return std::numeric_limits<double>::quiet_NaN();
        const Shown& last = *(after - 1);
        return last.at + (fileTime - last.stamp);
    }

    // Each picture shown, the first time it was, in the order shown.
    const std::vector<Shown>& Pictures() const { return shown; }
    // How late a picture was shown against its stamp's place on the line (negative: early).
    double Lateness(const Shown& picture) const { return picture.at - (picture.stamp - lineZero); }

  private:
    double lineZero;
    std::vector<Shown> shown;
    std::vector<Shown> byStamp;
    std::map<int, size_t> firstShown;
};

// A second's sync: where its marker was heard less where the picture of its time was shown
// (negative: the sound early).
struct SecondSync
{
    int second = 0;
    double heardAt = 0.0;
    double sync = 0.0;
};

// Every marker heard against the pictures; a second before the first picture has none.
inline std::vector<SecondSync> Syncs(const std::vector<HeardSecond>& heard,
                                     const PictureClock& pictures)
{
    std::vector<SecondSync> syncs;
    for (const HeardSecond& second : heard)
    {
        const double shownAt = pictures.ShownAt(second.second);
        if (!std::isnan(shownAt))
            syncs.push_back({second.second, second.at, second.at - shownAt});
    }
    return syncs;
}

// "second 23: sound 0.40 s early (heard at 22.60 s)".
inline std::string Describe(const SecondSync& sync)
{
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(3);
    text << "second " << sync.second << ": sound " << std::abs(sync.sync) << " s "
         << (sync.sync < 0 ? "early" : "late") << " (heard at " << sync.heardAt << " s)";
    return text.str();
}

// The worst of them first, `most` at most, and how many there were.
inline std::string Worst(std::vector<SecondSync> syncs, size_t most = 8)
{
    std::stable_sort(syncs.begin(), syncs.end(),
                     [](const SecondSync& a, const SecondSync& b)
                     { return std::abs(a.sync) > std::abs(b.sync); });
    std::ostringstream text;
    for (size_t at = 0; at < std::min(most, syncs.size()); ++at)
        text << (at ? "; " : "") << Describe(syncs[at]);
    if (syncs.size() > most)
        text << "; ... (" << syncs.size() << " in all)";
    return text.str();
}

inline std::string List(const std::vector<double>& times, size_t most = 12)
{
    std::ostringstream text;
    text.precision(4);
    for (size_t at = 0; at < std::min(most, times.size()); ++at)
        text << (at ? ", " : "") << times[at];
    if (times.size() > most)
        text << ", ... (" << times.size() << " in all)";
    return text.str();
}

inline std::string List(const std::vector<std::string>& items, size_t most = 8)
{
    std::ostringstream text;
    for (size_t at = 0; at < std::min(most, items.size()); ++at)
        text << (at ? "; " : "") << items[at];
    if (items.size() > most)
        text << "; ... (" << items.size() << " in all)";
    return text.str();
}

} // namespace videocheck
