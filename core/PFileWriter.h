#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Collects little-endian records in memory and writes them in one piece with Save.
class CPFileWriter
{
  public:
    explicit CPFileWriter(const std::string& fileName, bool scramble = false);
    virtual ~CPFileWriter() = default;

    int32_t Write(const void* bytes, int32_t count);
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    // The byte count as an int32, then the bytes without terminator.
    void WriteString(const std::string& text);

    // Writes a temporary file beside the target and renames it over the target, so a
    // failed save leaves the old file whole. The buffer stays plain: saving twice
    // writes the same file twice. plat::kOk or plat::kFail.
    int32_t Save();

    const std::vector<uint8_t>& GetBuffer() const { return buffer; }
    const std::string& GetFileName() const { return fileName; }

  private:
    std::vector<uint8_t> buffer;
    std::string fileName;
    bool scramble = false;
};
