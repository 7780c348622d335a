/*
 * Checks CPWaveFile against RIFF images built byte by byte with the helpers of SoundTestSupport.h.
 * The reading tests open such an image from the game folder or from memory, then drain it with
 * Read until a call succeeds with zero bytes. The writing tests go Open with a format, Write, then
 * Close or destruction, and compare the whole file on disk with an image built independently. The
 * rest pins down the failure results, the limit on claimed data sizes, and when a target file is
 * replaced.
 */
#include "Sound/PWaveFile.h"
#include "Sound/PSoundErrors.h"
#include "core/PResult.h"
#include "tests/Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

using soundtest::Bytes;
using soundtest::FormatBody;

namespace
{
class WaveFileTest : public soundtest::GameFolderTest
{
};

// Drains the data in pieces of `chunk` bytes, which must not be zero, or the first read would
// already look like the end. Six samples read by 4 arrive as 4, 2 and then 0 bytes. A failing Read
// also ends the loop, so it shows up as a result that is too short.
std::vector<uint8_t> ReadAll(CPWaveFile& wave, uint32_t chunk)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> part(chunk);
    uint32_t got = 0;
    while (wave.Read(part.data(), chunk, &got) == plat::kOk && got > 0)
        out.insert(out.end(), part.begin(), part.begin() + got);
    return out;
}
} // namespace

TEST_F(WaveFileTest, ReadsTheLayoutsFoundInTheWild)
{
    const std::vector<uint8_t> samples = soundtest::Ramp(6);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
        // Expected size of the format's extra bytes, without the two-byte count that precedes them
        // in the file.
        uint16_t extraBytes;
    };
    // In the 18-byte case the count claims 22 extra bytes and none follow, yet for tag 1 the file
    // must open with no extras. The LIST body has 5 bytes, so a pad byte follows it; a reader that
    // did not skip it would look for "data" one byte too early. Tag 2 carries a count of 2 and
    // exactly two bytes.
    const Case cases[] = {
        {"plain", soundtest::SimpleWave(1, 8000, 8, samples), 0},
        {"18-byte PCM fmt with an extra count",
         soundtest::Riff(
             Bytes().Chunk("fmt ", FormatBody(1, 1, 8000, 8, {22, 0})).Chunk("data", samples)),
         0},
        {"data after an odd-sized LIST",
         soundtest::Riff(Bytes()
                             .Chunk("fmt ", FormatBody(1, 1, 8000, 8))
                             .Chunk("LIST", {'I', 'N', 'F', 'O', 'x'})
                             .Chunk("data", samples)),
         0},
        {"data before fmt",
         soundtest::Riff(Bytes().Chunk("data", samples).Chunk("fmt ", FormatBody(1, 1, 8000, 8))),
         0},
        {"other tag with extra bytes",
         soundtest::Riff(Bytes()
                             .Chunk("fmt ", FormatBody(2, 1, 8000, 8, {2, 0, 0xAB, 0xCD}))
                             .Chunk("data", samples)),
         2},
    };
    for (const Case& c : cases)
    {
        // The name on disk differs from the one opened below in letter case and in separators, so
        // the lookup has to bridge both. Each case overwrites the same file.
        soundtest::WriteFile(folder / "Data" / "Sounds" / "Hit.WAV", c.file);
        CPWaveFile wave;
        ASSERT_EQ(wave.Open("data\\sounds\\HIT.wav", nullptr, kWaveModeRead), plat::kOk) << c.what;
        ASSERT_NE(wave.GetFormat(), nullptr);
        EXPECT_EQ(wave.GetFormat()->samplesPerSec, 8000u) << c.what;
        EXPECT_EQ(wave.GetFormat()->extra.size(), c.extraBytes) << c.what;
        EXPECT_EQ(wave.GetDataSize(), samples.size()) << c.what;
        EXPECT_EQ(ReadAll(wave, 4), samples) << c.what;
    }
}

TEST_F(WaveFileTest, RefusesFilesThatAreNotWaves)
{
    const std::vector<uint8_t> data = {1, 2};
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
    };
    // The empty case passes size 0 with a pointer that may be null. The short fmt body has 4 bytes
    // where FormatBody makes 16, and the last image stops after the 8 bytes of tag and size.
    const Case cases[] = {
        {"empty", {}},
        {"not RIFF", Bytes().Tag("RIFX").U32(4).Tag("WAVE").data},
        {"RIFF but not WAVE",
         soundtest::Riff(Bytes().Chunk("fmt ", FormatBody(1, 1, 8000, 8)), "AVI ")},
        {"no fmt", soundtest::Riff(Bytes().Chunk("data", data))},
        {"fmt too short", soundtest::Riff(Bytes().Chunk("fmt ", {1, 0, 1, 0}).Chunk("data", data))},
        {"no data", soundtest::Riff(Bytes().Chunk("fmt ", FormatBody(1, 1, 8000, 8)))},
        {"extra bytes past the end",
         soundtest::Riff(Bytes().Chunk("fmt ", FormatBody(2, 1, 8000, 8, {0xFF, 0xFF})))},
        {"header cut short", Bytes().Tag("RIFF").U32(100).data},
    };
    for (const Case& c : cases)
    {
        CPWaveFile wave;
        EXPECT_EQ(wave.OpenMemory(c.file.data(), c.file.size()), plat::kFail) << c.what;
        EXPECT_EQ(wave.GetFormat(), nullptr) << c.what;
        EXPECT_EQ(wave.GetDataSize(), 0u) << c.what;
        uint8_t byte;
        // Starts at a value other than zero, so the check below proves that Read clears the count
        // even when it refuses.
        uint32_t got = 7;
        EXPECT_EQ(wave.Read(&byte, 1, &got), kResultNotInitialized) << c.what;
        EXPECT_EQ(got, 0u);
    }

    // A failed Open leaves the object uninitialized, which is why ResetToData refuses afterwards.
    // An empty name is a bad argument, while an absent file is an ordinary failure.
    CPWaveFile wave;
    EXPECT_EQ(wave.Open("", nullptr, kWaveModeRead), plat::kInvalidArg);
    EXPECT_EQ(wave.Open("Data\\Sounds\\absent.wav", nullptr, kWaveModeRead), plat::kFail);
    EXPECT_EQ(wave.ResetToData(), kResultNotInitialized);
}

TEST_F(WaveFileTest, ReadsStopAtTheDataAndStartAgainOnReset)
{
    // Five data bytes are an odd count, so a pad byte and then the junk chunk follow them; asking
    // for 16 bytes would run into both if Read did not stop at the data size.
    Bytes inner;
    inner.Chunk("fmt ", FormatBody(1, 1, 8000, 8))
        .Chunk("data", soundtest::Ramp(5))
        .Chunk("junk", {9, 9});
    const std::vector<uint8_t> file = soundtest::Riff(inner);
    CPWaveFile wave;
    ASSERT_EQ(wave.OpenMemory(file.data(), file.size()), plat::kOk);

    uint8_t bytes[16] = {};
    uint32_t got = 0;
    ASSERT_EQ(wave.Read(bytes, 16, &got), plat::kOk);
    EXPECT_EQ(got, 5u) << "the pad byte and the next chunk are not data";
    EXPECT_EQ(bytes[4], 5);
    // The end of the data is no error: Read succeeds and reports zero bytes.
    ASSERT_EQ(wave.Read(bytes, 16, &got), plat::kOk);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(wave.Read(nullptr, 16, &got), plat::kInvalidArg);
    EXPECT_EQ(wave.Read(bytes, 16, nullptr), plat::kInvalidArg);

    // After the reset the first byte is 1 again, although the data had been read to its end.
    ASSERT_EQ(wave.ResetToData(), plat::kOk);
    ASSERT_EQ(wave.Read(bytes, 2, &got), plat::kOk);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(bytes[0], 1);
}

TEST_F(WaveFileTest, DataClaimBeyondTheFileIsKeptUpToTheCap)
{
    // The chunks claim more than the 3 bytes that follow: a sane claim is kept (reading stops
    // where the file does), a claim past the cap is cut to what the file holds.
    const struct
    {
        uint32_t claimed;
        uint32_t size;
    } cases[] = {{10u, 10u},
                 {kMaxClaimedDataBytes, kMaxClaimedDataBytes},
                 {kMaxClaimedDataBytes + 1, 3u},
                 {0x7FFFFFFFu, 3u},
                 {0xFFFFFFFFu, 3u}};
    for (const auto& c : cases)
    {
        Bytes file;
        file.Tag("RIFF").U32(0xFFFFFFFF).Tag("WAVE").Chunk("fmt ", FormatBody(1, 1, 8000, 8));
        // Written by hand because Chunk would store the true body size; here the size field has to
        // disagree with the three bytes after it.
        file.Tag("data").U32(c.claimed).Raw({7, 8, 9});
        CPWaveFile wave;
        ASSERT_EQ(wave.OpenMemory(file.data.data(), file.data.size()), plat::kOk) << c.claimed;
        EXPECT_EQ(wave.GetDataSize(), c.size) << c.claimed;
        // Whatever size was reported, only the real bytes come out: 2, then 1, then 0.
        EXPECT_EQ(ReadAll(wave, 2), std::vector<uint8_t>({7, 8, 9})) << c.claimed;
    }
}

// The sample count in "fact" is never filled in: a finished file holds 0 there.
TEST_F(WaveFileTest, WriterRoundTripClosesFactWithZero)
{
    // These values must agree with what FormatBody derives for the expected file: 2 channels of 16
    // bits give a block of 4 bytes, and 11025 * 4 = 44100 bytes per second.
    plat::WaveFormat format;
    format.formatTag = 1;
    format.channels = 2;
    format.samplesPerSec = 11025;
    format.blockAlign = 4;
    format.avgBytesPerSec = 44100;
    format.bitsPerSample = 16;
    // Nine bytes are neither whole 4-byte blocks nor an even count: Write must take them as they
    // are, and the finished data chunk needs a pad byte.
    const std::vector<uint8_t> samples = soundtest::Ramp(9);
    // The writer does not create missing folders, so the target's folder has to exist first.
    std::filesystem::create_directories(folder / "Data");
    {
        CPWaveFile writer;
        ASSERT_EQ(writer.Open("Data\\Out.wav", &format, kWaveModeWrite), plat::kOk);
        uint32_t wrote = 0;
        ASSERT_EQ(writer.Write(samples.data(), uint32_t(samples.size()), &wrote), plat::kOk);
        EXPECT_EQ(wrote, samples.size());
        ASSERT_EQ(writer.Close(), plat::kOk);
    }
    // The RIFF size covers the pad byte too: 4 for the form tag, 24 for fmt, 12 for fact and 18
    // for data make 58.
    const std::vector<uint8_t> expected =
        soundtest::Riff(Bytes()
                            .Chunk("fmt ", FormatBody(1, 2, 11025, 16))
                            .Chunk("fact", Bytes().U32(0).data)
                            .Chunk("data", samples));
    EXPECT_EQ(soundtest::ReadFile(folder / "Data" / "Out.wav"), expected);

    CPWaveFile reader;
    ASSERT_EQ(reader.Open("Data\\Out.wav", nullptr, kWaveModeRead), plat::kOk);
    EXPECT_EQ(reader.GetFormat()->channels, 2);
    EXPECT_EQ(ReadAll(reader, 4), samples);
}

TEST_F(WaveFileTest, WriterKeepsTheExtraBytesOfOtherFormats)
{
    plat::WaveFormat format;
    format.formatTag = 2;
    format.channels = 1;
    format.samplesPerSec = 8000;
    format.avgBytesPerSec = 8000;
    format.blockAlign = 1;
    format.bitsPerSample = 8;
    format.extra = {0xAB, 0xCD, 0xEF}; // an odd count: the chunk gets a pad byte
    const std::vector<uint8_t> samples = soundtest::Ramp(3);
    {
        CPWaveFile writer;
        ASSERT_EQ(writer.Open("Other.wav", &format, kWaveModeWrite), plat::kOk);
        uint32_t wrote = 0;
        ASSERT_EQ(writer.Write(samples.data(), 3, &wrote), plat::kOk);
    } // closing on destruction finishes the file
    // The writer puts the count (3, 0) before the extra bytes itself, so the fmt body is 16 + 2 +
    // 3 = 21 bytes and is padded to 22.
    const std::vector<uint8_t> expected =
        soundtest::Riff(Bytes()
                            .Chunk("fmt ", FormatBody(2, 1, 8000, 8, {3, 0, 0xAB, 0xCD, 0xEF}))
                            .Chunk("fact", Bytes().U32(0).data)
                            .Chunk("data", samples));
    EXPECT_EQ(soundtest::ReadFile(folder / "Other.wav"), expected);

    CPWaveFile reader;
    ASSERT_EQ(reader.Open("other.wav", nullptr, kWaveModeRead), plat::kOk);
    // The count is stripped again on reading; only the three bytes come back.
    EXPECT_EQ(reader.GetFormat()->extra, format.extra);
    EXPECT_EQ(ReadAll(reader, 8), samples);
}

TEST_F(WaveFileTest, FailedWriteLeavesTheOldFile)
{
    plat::WaveFormat format;
    format.formatTag = 1;
    format.channels = 1;
    format.samplesPerSec = 8000;
    format.blockAlign = 1;
    format.bitsPerSample = 8;
    CPWaveFile writer;
    // A format is required for writing, whereas reading takes null. The same writer is opened
    // again below, so the refusal must leave it usable.
    EXPECT_EQ(writer.Open("Data\\Out.wav", nullptr, kWaveModeWrite), plat::kInvalidArg);

    // The folder does not exist, so the file cannot land; the failure says so.
    ASSERT_EQ(writer.Open("Missing\\Out.wav", &format, kWaveModeWrite), plat::kOk);
    // Open accepted the path, so the result of Close is the only sign that nothing was written.
    EXPECT_EQ(writer.Close(), plat::kFail);
    EXPECT_FALSE(std::filesystem::exists(folder / "Missing"));

    // Reopening the writer on an existing target and dropping it mid-way keeps the old bytes
    // until the new file is complete.
    soundtest::WriteFile(folder / "Data" / "Old.wav", {1, 2, 3});
    {
        CPWaveFile second;
        ASSERT_EQ(second.Open("Data\\Old.wav", &format, kWaveModeWrite), plat::kOk);
        EXPECT_EQ(soundtest::ReadFile(folder / "Data" / "Old.wav"),
                  std::vector<uint8_t>({1, 2, 3}));
    }
    // Destruction without any Write still completes the new file and replaces the old one: RIFF
    // tag and size 8, form tag 4, fmt 24, fact 12 and an empty data chunk 8, 56 bytes in all.
    EXPECT_EQ(soundtest::ReadFile(folder / "Data" / "Old.wav").size(), 8u + 4 + 24 + 12 + 8);
}
