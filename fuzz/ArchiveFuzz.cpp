// Entries read from an archive whose index may be damaged: the first eight bytes are the
// entry's offset and size (little-endian), the rest is the archive file. A loaded entry is
// exactly its unscrambled range; anything else fails without reading outside the file.
#include "core/PArchiveTable.h"
#include "core/PFileReader.h"
#include "core/PResult.h"
#include "core/PScramble.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
int32_t ReadInt32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

// No loose file has this name, so the reader goes to the archive.
const char* const kEntryName = "data\\fuzz\\missing\\entry.bin";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const int32_t offset = ReadInt32(data);
    const int32_t length = ReadInt32(data + 4);
    const uint8_t* archive = data + 8;
    const size_t archiveSize = size - 8;

    static const FuzzTempFile file("archive");
    if (!file.Write(archive, archiveSize))
        return 0;

    std::vector<CPArchiveRecord>& table = GetArchiveTable();
    table.assign(1, CPArchiveRecord{});
    table[0].archivePath = file.path;
    table[0].entries[kEntryName] = CPArchiveEntry{offset, length};

    CPFileReader reader(kEntryName);
    const bool loaded = Succeeded(reader.Load());
    const bool fits =
        offset >= 0 && length >= 0 && uint64_t(offset) + uint64_t(length) <= archiveSize;
    FuzzCheck(loaded == fits);
    FuzzCheck(uint64_t(reader.GetLength()) <= archiveSize);
    if (loaded)
    {
        std::vector<uint8_t> expected(archive + offset, archive + offset + length);
        UnscrambleBuffer(expected.data(), expected.size());
        FuzzCheck(reader.GetLength() == length);
        FuzzCheck(std::equal(expected.begin(), expected.end(), reader.GetBytes()));
    }
    for (int step = 0; step < 64 && !reader.ReadPastEnd(); ++step)
        reader.ReadString();
    return 0;
}
