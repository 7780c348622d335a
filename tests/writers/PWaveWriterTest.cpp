/*
 * Checks the wave writer by a round trip: it writes a few samples to a buffer, opens those bytes
 * with the engine's own wave reader and compares format, size and samples.
 */
#include "writers/PWaveWriter.h"

#include "Sound/PWaveFile.h"
#include "core/PFileWriter.h"

#include <gtest/gtest.h>

TEST(WaveWriter, TheEngineReadsBackTheFormatAndTheSamples)
{
    // Both ends of the 16-bit range, and 0x1234, whose two bytes differ and so would show a
    // swapped byte order.
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 0x1234};
    CPFileWriter writer("unused");
    wavewriter::Write(writer, samples, 22050);
    const std::vector<uint8_t>& bytes = writer.GetBuffer();

    CPWaveFile wave;
    ASSERT_EQ(wave.OpenMemory(bytes.data(), bytes.size()), 0);
    ASSERT_NE(wave.GetFormat(), nullptr);
    EXPECT_EQ(wave.GetFormat()->formatTag, 1);
    EXPECT_EQ(wave.GetFormat()->channels, 1);
    EXPECT_EQ(wave.GetFormat()->samplesPerSec, 22050u);
    // 22050 samples a second at 2 bytes each.
    EXPECT_EQ(wave.GetFormat()->avgBytesPerSec, 44100u);
    EXPECT_EQ(wave.GetFormat()->blockAlign, 2);
    EXPECT_EQ(wave.GetFormat()->bitsPerSample, 16);
    ASSERT_EQ(wave.GetDataSize(), samples.size() * 2);

    std::vector<int16_t> read(samples.size());
    uint32_t got = 0;
    ASSERT_EQ(wave.Read(reinterpret_cast<uint8_t*>(read.data()), wave.GetDataSize(), &got), 0);
    EXPECT_EQ(got, wave.GetDataSize());
    EXPECT_EQ(read, samples) << "little-endian 16-bit samples in order";
}
