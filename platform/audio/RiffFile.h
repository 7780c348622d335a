#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kFourCCRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kFourCCList = MakeFourCC('L', 'I', 'S', 'T');

// Descend flags: search for a chunk id, a RIFF form or a LIST form; 0 takes the next chunk.
constexpr uint32_t kRiffFindChunk = 0x10;
constexpr uint32_t kRiffFindRiff = 0x20;
constexpr uint32_t kRiffFindList = 0x40;
// CreateChunk flags.
constexpr uint32_t kRiffCreateRiff = 0x20;
constexpr uint32_t kRiffCreateList = 0x40;

enum class RiffSeek
{
    Begin,
    Current,
    End
};

// A chunk as the reader found it or the writer started it. dataOffset is the file offset just
// after the size field (so a RIFF or LIST form type counts as data).
struct RiffChunk
{
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t formType = 0;
    uint32_t dataOffset = 0;
    bool dirty = false;
};

// RIFF chunk reader and writer over a file on disk or a block of memory. Files are read from
// disk as they are used; written files are built in memory and land on disk only at Close,
// through a temporary file that is renamed over the target.
class RiffFile
{
  public:
    static std::unique_ptr<RiffFile> OpenRead(const std::string& realPath);
    static std::unique_ptr<RiffFile> OpenMemory(const uint8_t* data, size_t size);
    static std::unique_ptr<RiffFile> Create(const std::string& realPath);
    ~RiffFile();

    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    // Descend into the next chunk at the position, or search for one by the flags, staying
    // inside the parent when one is given.
    bool Descend(RiffChunk* chunk, const RiffChunk* parent, uint32_t flags);
    // Leave a chunk: past its pad byte when reading; fixes its size when it was created.
    bool Ascend(RiffChunk* chunk);
    bool CreateChunk(RiffChunk* chunk, uint32_t flags);
    // Bytes read or written, or -1.
    int64_t Read(void* dest, uint32_t count);
    int64_t Write(const void* source, uint32_t count);
    // The new position, or -1.
    int64_t Seek(int64_t offset, RiffSeek origin);
    uint64_t Tell() const { return position; }
    uint64_t Size();
    // Lands a created file on disk; false when that fails (the target is then untouched).
    bool Close();
    // Closes without landing a created file, after a failed write.
    void Abandon();

  private:
    RiffFile() = default;
    bool ReadUint32(uint32_t* value);
    bool WriteUint32(uint32_t value);

    std::ifstream disk;
    bool onDisk = false;
    bool writable = false;
    bool closed = false;
    std::string targetPath;
    std::vector<uint8_t> memory;
    uint64_t position = 0;
};
} // namespace plat
