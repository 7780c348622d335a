#pragma once

// What a playing video put out, step by step: the sound it wrote to its streaming buffer as it is
// heard (silence where the buffer starved and the sound that fell due meanwhile skipped), and the
// play time at which each picture reached the texture. The checks on it name what went wrong.

#include "Render/PVideoPlayer.h"
#include "platform/audio/SoundStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

class PlayRecorder
{
  public:
    // Takes what Play already wrote ahead.
    explicit PlayRecorder(const CPVideoPlayer& player)
        : player(player), sound(player.GetSoundStream())
    {
        Take(0.0);
    }

    // After each step of the player, at its play time.
    void Take(double playTime)
    {
        for (; pictures < player.GetFrameState(); ++pictures)
            pictureTimes.push_back(playTime);
        if (!sound)
            return;
        skipped += sound->Starved() - starved;
        starved = sound->Starved();
        const std::vector<uint8_t>& ring = sound->Bytes();
        for (; written < sound->Written(); ++written)
        {
            const bool heardAsSilence = skipped > 0;
            skipped -= heardAsSilence ? 1 : 0;
            tapeBytes.push_back(heardAsSilence ? 0 : ring[written % ring.size()]);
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

  private:
    const CPVideoPlayer& player;
    const plat::SoundStream* sound;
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
