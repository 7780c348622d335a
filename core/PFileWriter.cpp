/*
 * Gathers records in a memory buffer that Save writes out, scrambled if asked. The typed writers
 * all go through Write and produce the layout CPFileReader reads back. Save does not empty the
 * buffer, so later writes extend what was saved.
 */
#include "core/PFileWriter.h"

#include "core/PResult.h"
#include "core/PScramble.h"
#include "platform/fs/Path.h"
#include "platform/fs/ReplaceFile.h"

#include <bit>

CPFileWriter::CPFileWriter(const std::string& name, bool scrambleFile)
    : fileName(name), scramble(scrambleFile)
{
}

int32_t CPFileWriter::Write(const void* bytes, int32_t count)
{
    // A negative count would put the end of the inserted range before its start.
    if (count < 0)
        return plat::kFail;
    const auto* first = static_cast<const uint8_t*>(bytes);
    buffer.insert(buffer.end(), first, first + count);
    return plat::kOk;
}

void CPFileWriter::WriteInt(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    // Lowest byte first on any host: 0x12345678 is stored as 78 56 34 12.
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    Write(bytes, 4);
}

void CPFileWriter::WriteFloat(float value)
{
    WriteInt(std::bit_cast<int32_t>(value));
}

void CPFileWriter::WriteString(const std::string& text)
{
    WriteInt(static_cast<int32_t>(text.size()));
    Write(text.data(), static_cast<int32_t>(text.size()));
}

int32_t CPFileWriter::Save()
{
    const std::string path = plat::ResolvePath(fileName);
    std::vector<uint8_t> scrambled;
    if (scramble)
    {
        // The buffer stays plain, so a second save does not scramble twice.
        scrambled = buffer;
        ScrambleBuffer(scrambled.data(), scrambled.size());
    }
    // Binds to one of the two buffers without copying, so a plain save needs no second buffer.
    const std::vector<uint8_t>& bytes = scramble ? scrambled : buffer;
    return plat::WriteFileReplacing(path, bytes.data(), bytes.size()) ? plat::kOk : plat::kFail;
}
