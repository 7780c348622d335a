#pragma once

#include "platform/video/VideoLibrary.h"

#include <cstdint>

namespace plat
{
namespace video_detail
{

// How a file's stamps are carried past their count's wrap, where the container counts them in
// few bits (MPEG-TS: 33 bits of 90 kHz, some 26.5 hours): one rule for the file, learnt once,
// that every reading of it keeps, so that each puts a packet at one time.
//
// The rule is the one FFmpeg's demuxers keep, taken from the file's first stamp: stamps from a
// minute before it on stay where they are and those below are carried a wrap on, past the
// count's top; a first stamp in the count's last minute carries the stamps from a minute before
// it back below zero instead. Left to the demuxer, each reading would take the rule from the
// first packet it reads: a reading started mid-file (a stream's own) would put its packets a
// wrap away from the first reading's where the count wrapped between the two, or where its first
// packet was decoded before zero (a slideshow's first picture, its decoding stamp just below the
// top). Readings so read the stamps as the file holds them, and carry them by this rule.
class StampWrap
{
  public:
    // No rule yet: stamps are left as they are.
    StampWrap() = default;
    // The rule from the file's first stamp (a decoding stamp where the packet has one), of a
    // packet of `stream`: none yet where it has no stamp, and none needed where the stream's
    // count does not wrap.
    static StampWrap From(const AVStream& stream, int64_t firstStamp);

    // Whether the rule is decided.
    bool Known() const { return known; }
    // Carries the stamps of a packet of `stream`, as the file holds them, by the rule. A decoding
    // stamp more than half the count after the packet's presentation stamp was decoded before the
    // count's zero.
    void Carry(const AVStream& stream, AVPacket& packet) const;

  private:
    int64_t CarryStamp(int bits, int64_t stamp) const;

    bool known = false;
    bool wraps = false;
    // Stamps below `reference` are carried a wrap on; with `carriesBack`, those from it on are
    // carried a wrap back instead.
    int64_t reference = 0;
    bool carriesBack = false;
};

} // namespace video_detail
} // namespace plat
