/*
 * Unwraps packet stamps by a rule learned once from a first stamp. From reduces that stamp to the
 * count's low bits and fixes the threshold and direction; Carry then applies them to each packet
 * without changing the rule.
 */
#include "platform/video/StampWrap.h"

namespace plat
{
namespace video_detail
{
namespace
{
constexpr int64_t kReferenceSecondsBefore = 60;

// Whether a count of this many bits wraps within a file: one of 63 or more never does.
bool CountWraps(int bits)
{
    // At least 4 keeps Top(bits - 3) a valid shift; below 63 keeps Top within int64_t.
    return bits >= 4 && bits < 63;
}

int64_t Top(int bits)
{
    return int64_t{1} << bits;
}
} // namespace

StampWrap StampWrap::From(const AVStream& stream, int64_t firstStamp)
{
    StampWrap wrap;
    const int bits = stream.pts_wrap_bits;
    if (!CountWraps(bits) || stream.time_base.num <= 0 || stream.time_base.den <= 0)
    {
        wrap.known = true;
        return wrap;
    }
    // `known` stays false, so a later stamp can still decide.
    if (firstStamp == AV_NOPTS_VALUE)
        return wrap;
    const int64_t held = firstStamp & (Top(bits) - 1);
    const int64_t minute = kReferenceSecondsBefore * stream.time_base.den / stream.time_base.num;
    wrap.known = true;
    wrap.wraps = true;
    // Negative when the first stamp lies under a minute from zero; then nothing is carried on.
    wrap.reference = held - minute;
    wrap.carriesBack = held >= Top(bits) - Top(bits - 3) && held >= Top(bits) - minute;
    return wrap;
}

int64_t StampWrap::CarryStamp(int bits, int64_t stamp) const
{
    if (stamp == AV_NOPTS_VALUE)
        return stamp;
    const int64_t held = stamp & (Top(bits) - 1);
    if (!carriesBack && held < reference)
        return held + Top(bits);
    if (carriesBack && held >= reference)
        return held - Top(bits);
    return held;
}

void StampWrap::Carry(const AVStream& stream, AVPacket& packet) const
{
    const int bits = stream.pts_wrap_bits;
    if (!wraps || !CountWraps(bits))
        return;
    packet.pts = CarryStamp(bits, packet.pts);
    packet.dts = CarryStamp(bits, packet.dts);
    // With 33 bits, pts 200 and dts 2^33 - 100 give dts -100.
    if (packet.pts != AV_NOPTS_VALUE && packet.dts != AV_NOPTS_VALUE &&
        packet.dts - Top(bits - 1) > packet.pts)
        packet.dts -= Top(bits);
}

} // namespace video_detail
} // namespace plat
