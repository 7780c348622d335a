/*
 * Builds RIFF images in memory and gives sound tests a controlled game folder. Bytes calls chain:
 * FormatBody makes a fmt body, Chunk frames it, and Riff wraps the chunks in the outer header.
 * GameFolderTest replaces process-wide state, namely the current directory, clock, sleeper and
 * error sink, so tests using it cannot run side by side in one process.
 */
#pragma once

#include "core/PErrorLog.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace soundtest
{
// Little-endian byte builder for RIFF fixtures.
struct Bytes
{
    std::vector<uint8_t> data;

    // Copies exactly four characters and no terminator, so shorter ids need their trailing space,
    // as in "fmt ".
    Bytes& Tag(const char* fourcc)
    {
        data.insert(data.end(), fourcc, fourcc + 4);
        return *this;
    }
    Bytes& U16(uint16_t value)
    {
        data.push_back(uint8_t(value));
        data.push_back(uint8_t(value >> 8));
        return *this;
    }
    Bytes& U32(uint32_t value)
    {
        U16(uint16_t(value));
        return U16(uint16_t(value >> 16));
    }
    Bytes& Raw(const std::vector<uint8_t>& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The stored size leaves out the pad byte: a 5-byte body stores 5 but takes 4 + 4 + 5 + 1 = 14
    // bytes. RIFF chunks start at even offsets.
    Bytes& Chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true)
    {
        Tag(id).U32(uint32_t(body.size())).Raw(body);
        if (pad && body.size() % 2)
            data.push_back(0);
        return *this;
    }
};

// Yields the 16 fixed bytes and then `tail` unchanged; a caller wanting extra bytes must put their
// two-byte count into the tail itself.
inline std::vector<uint8_t> FormatBody(uint16_t tag, uint16_t channels, uint32_t rate,
                                       uint16_t bits, std::initializer_list<uint8_t> tail = {})
{
    const uint16_t align = uint16_t(channels * bits / 8);
    Bytes body;
    body.U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
    body.data.insert(body.data.end(), tail);
    return body.data;
}

// A RIFF WAVE file around the given chunks.
inline std::vector<uint8_t> Riff(const Bytes& inner, const char* form = "WAVE")
{
    Bytes file;
    // The RIFF size counts the form tag, hence the 4, but not the "RIFF" tag or the size field.
    file.Tag("RIFF").U32(uint32_t(inner.data.size() + 4)).Tag(form).Raw(inner.data);
    return file.data;
}

inline std::vector<uint8_t> SimpleWave(uint16_t channels, uint32_t rate, uint16_t bits,
                                       const std::vector<uint8_t>& samples)
{
    return Riff(Bytes().Chunk("fmt ", FormatBody(1, channels, rate, bits)).Chunk("data", samples));
}

// Values wrap after 255. Starting at 1 keeps the first samples distinct from a zero pad byte.
inline std::vector<uint8_t> Ramp(size_t count, uint8_t start = 1)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(start + i);
    return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened yields an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A fresh game folder made current for the test, a clock the test moves by hand, no real
// sleeping, and every error report collected.
class GameFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("brelock-sound-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id and test name may have left.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        // The hooks capture this fixture, so TearDown must remove them before it is destroyed.
        plat::SetMillisecondSource([this] { return now; });
        plat::SetSleeper([this](uint32_t ms) { slept.push_back(ms); });
        GetErrorLog()->SetSink(
            [this](int32_t tag, const std::string& text)
            {
                reports.push_back(text);
                tags.push_back(tag);
            });
    }

    void TearDown() override
    {
        // Hooks go first, then the old directory is restored so that the process is not standing
        // in the folder being removed.
        GetErrorLog()->SetSink({});
        plat::SetSleeper({});
        plat::SetMillisecondSource({});
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
    // Milliseconds the clock answers; sleeping is only recorded in `slept` and does not advance
    // it.
    uint32_t now = 1000;
    std::vector<uint32_t> slept;
    // Grows together with `tags`: the same index in both belongs to one report.
    std::vector<std::string> reports;
    std::vector<int32_t> tags;
};
} // namespace soundtest
