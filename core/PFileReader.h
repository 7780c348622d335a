#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Reads a whole file into memory, then hands out its bytes or reads little-endian
// records from them with a cursor. Reads never go past the loaded bytes: a read that
// runs out fills the rest of its destination with zeros, answers failure and marks
// the reader (ReadPastEnd), so a loader can tell a truncated file from a good one.
class CPFileReader
{
  public:
    explicit CPFileReader(const std::string& fileName, bool scrambled = false);
    virtual ~CPFileReader() = default;
    CPFileReader(CPFileReader&&) = default;
    CPFileReader& operator=(CPFileReader&&) = default;

    // Loads the loose file, or else the entry of that name from the archive table.
    // plat::kOk or plat::kFail. The cursor goes back to the start, also on failure.
    int32_t Load();
    // Takes what another reader of the same file loaded, sharing its bytes instead of
    // reading the file again, and answers what that reader's Load answered. The cursor
    // goes back to the start.
    int32_t LoadFrom(const CPFileReader& loaded, int32_t loadResult);

    // Never null, also when nothing is loaded.
    const char* GetData() const { return reinterpret_cast<const char*>(GetBytes()); }
    const uint8_t* GetBytes() const { return data ? data.get() : &kNoData; }
    int32_t GetLength() const { return dataSize; }
    const std::string& GetFileName() const { return fileName; }

    int32_t Read(void* destination, int32_t count);
    int32_t ReadInt();
    float ReadFloat();
    // A count that is negative or larger than the bytes left answers an empty text
    // and moves the cursor to the end.
    std::string ReadString();

    int32_t GetCursor() const { return cursor; }
    void SetCursor(int32_t position);
    bool ReadPastEnd() const { return pastEnd; }
    // True when the cursor stands at or past the end of the loaded data.
    bool IsAtEnd() const { return cursor >= GetLength(); }

  private:
    int32_t LoadLooseFile(const std::string& path);
    int32_t LoadFromArchives();
    int32_t Remaining() const { return GetLength() - cursor; }
    // Room for a file's bytes, left unset: the read overwrites it.
    uint8_t* MakeRoom(int64_t size);

    static constexpr uint8_t kNoData = 0;

    // Shared with readers that took them through LoadFrom; never changed once loaded.
    std::shared_ptr<uint8_t[]> data;
    int32_t dataSize = 0;
    int32_t length = 0;
    std::string fileName;
    bool scrambled = false;
    int32_t cursor = 0;
    bool pastEnd = false;
};
