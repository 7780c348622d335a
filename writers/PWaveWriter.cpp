/*
 * Writes a wave file front to back in one pass, which works because both size fields follow from
 * the sample count before any sample is written.
 */
#include "writers/PWaveWriter.h"

#include "core/PFileWriter.h"


namespace wavewriter
{
namespace
{
constexpr uint16_t kPcm = 1;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBits = 16;
constexpr uint32_t kFormatBytes = 16;

void Tag(CPFileWriter& writer, const char* fourcc)
{
    writer.Write(fourcc, 4);
}

void Short(CPFileWriter& writer, uint16_t value)
{
    // Splits the value by hand to put the low byte first on any machine.
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    writer.Write(bytes, 2);
}
} // namespace

void Write(CPFileWriter& writer, const std::vector<int16_t>& samples, uint32_t rate)
{
    const uint32_t dataBytes = uint32_t(samples.size() * sizeof(int16_t));
    const uint16_t align = kChannels * kBits / 8;
    Tag(writer, "RIFF");
    // Counts what follows this field: with two samples, 4 + 24 + 8 + 4 = 40. Two-byte samples keep
    // the data even, so no padding is needed.
    writer.WriteInt(int32_t(4 + 8 + kFormatBytes + 8 + dataBytes));
    Tag(writer, "WAVE");
    Tag(writer, "fmt ");
    writer.WriteInt(int32_t(kFormatBytes));
    Short(writer, kPcm);
    Short(writer, kChannels);
    writer.WriteInt(int32_t(rate));
    writer.WriteInt(int32_t(rate * align));
    Short(writer, align);
    Short(writer, kBits);
    Tag(writer, "data");
    writer.WriteInt(int32_t(dataBytes));
    for (const int16_t sample : samples)
        Short(writer, uint16_t(sample));
}
} // namespace wavewriter
