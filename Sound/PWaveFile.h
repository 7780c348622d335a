#pragma once

#include "platform/audio/RiffFile.h"
#include "platform/audio/WaveFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

constexpr int32_t kWaveModeRead = 1;
constexpr int32_t kWaveModeWrite = 2;
// The largest data chunk taken at its word when the file holds less (64 MiB: minutes of
// CD-quality sound).
constexpr uint32_t kMaxClaimedDataBytes = 64u << 20;

// Reads the sample data of a RIFF WAVE file, again and again for refills, or writes a new one.
class CPWaveFile
{
  public:
    CPWaveFile() = default;
    ~CPWaveFile();
    CPWaveFile(const CPWaveFile&) = delete;
    CPWaveFile& operator=(const CPWaveFile&) = delete;

    // The format is used only when writing. Game file names are resolved on disk.
    int32_t Open(const std::string& fileName, const plat::WaveFormat* format, int32_t mode);
    // Reads a WAVE file held in memory (the bytes are copied).
    int32_t OpenMemory(const uint8_t* data, size_t size);
    int32_t Close();

    // The data chunk's size as the file states it; past kMaxClaimedDataBytes, never more than
    // the file holds after the chunk's start.
    uint32_t GetDataSize() const { return dataSize; }
    const plat::WaveFormat* GetFormat() const { return format ? &*format : nullptr; }
    int32_t ResetToData();
    int32_t Read(uint8_t* dest, uint32_t size, uint32_t* bytesRead);
    int32_t Write(const uint8_t* source, uint32_t size, uint32_t* bytesWritten);

    int32_t ReadHeader();
    int32_t WriteHeader();

  private:
    int32_t OpenForReading();
    int32_t FinishWriting();
    int32_t FailWriting();

    std::unique_ptr<plat::RiffFile> file;
    std::optional<plat::WaveFormat> format;
    plat::RiffChunk riffChunk;
    plat::RiffChunk dataChunk;
    uint32_t dataSize = 0;
    int32_t mode = kWaveModeRead;
};
