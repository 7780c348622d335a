/*
 * Loads a whole file into memory, from disk or else from an archive, and serves records from it
 * through a bounded cursor. Load tries the loose file first, so a loose file takes precedence over
 * an archived one of the same name. ReadInt goes through Read and ReadFloat through ReadInt, so
 * they share its zero filling and its end mark. A loader can therefore read a series of records
 * and check ReadPastEnd once afterwards.
 */
#include "core/PFileReader.h"

#include "core/PArchiveTable.h"
#include "core/PResult.h"
#include "core/PScramble.h"
#include "core/PStringUtil.h"
#include "platform/fs/Path.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Only regular files are opened: a folder or a pipe with a data file's name is "missing".
FileHandle OpenForReading(const std::string& path)
{
    if (!plat::IsRegularFile(path))
        return nullptr;
    return FileHandle(std::fopen(path.c_str(), "rb"));
}

// Size of an open file, or -1 when it cannot be told or does not fit the 32-bit length.
int64_t FileSize(std::FILE* file)
{
    // This leaves the position at the end of the file, so callers must seek before they read.
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(file);
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
        return -1;
    return size;
}

// A short read leaves zeros after what was read.
size_t ReadAll(std::FILE* file, uint8_t* destination, size_t count)
{
    size_t got = 0;
    while (got < count)
    {
        const size_t n = std::fread(destination + got, 1, count - got, file);
        // fread may deliver less than asked, so the loop goes on until it delivers nothing, at the
        // end of the file or on an error.
        if (n == 0)
            break;
        got += n;
    }
    if (got < count)
        std::memset(destination + got, 0, count - got);
    return got;
}
} // namespace

CPFileReader::CPFileReader(const std::string& name, bool scrambledFile)
    : fileName(name), scrambled(scrambledFile)
{
    // The lower-case name serves both as the key for the archive lookup and as the loose file's
    // path.
    ToLower(fileName);
}

int32_t CPFileReader::Load()
{
    // A reload starts over: a cursor left past the new data would make reads run backwards.
    data.reset();
    dataSize = 0;
    cursor = 0;
    pastEnd = false;
    const int32_t result = LoadLooseFile(plat::ResolvePath(fileName));
    // Only 1, no loose file, leads on to the archives. A loose file that opens but cannot be read
    // is a final failure, not replaced by an archived copy.
    if (result != 1)
        return result;
    return LoadFromArchives();
}

int32_t CPFileReader::LoadFrom(const CPFileReader& loaded, int32_t loadResult)
{
    // Sharing works because Load drops its pointer and allocates a new block instead of writing
    // into the old one, so a reload of either reader leaves the other's bytes alone.
    data = loaded.data;
    dataSize = loaded.dataSize;
    length = loaded.length;
    cursor = 0;
    pastEnd = false;
    return loadResult;
}

// Answers 1 when the file does not open, so the archives are tried next.
int32_t CPFileReader::LoadLooseFile(const std::string& path)
{
    FileHandle file = OpenForReading(path);
    if (!file)
        return 1;
    const int64_t size = FileSize(file.get());
    if (size < 0 || fseeko(file.get(), 0, SEEK_SET) != 0)
        return plat::kFail;

    length = static_cast<int32_t>(size);
    uint8_t* room = MakeRoom(size);
    if (ReadAll(file.get(), room, static_cast<size_t>(size)) != static_cast<size_t>(size))
        return plat::kFail;
    if (scrambled)
        UnscrambleBuffer(room, static_cast<size_t>(size));
    return plat::kOk;
}

uint8_t* CPFileReader::MakeRoom(int64_t size)
{
    dataSize = static_cast<int32_t>(size);
    // The block is not cleared first, because ReadAll sets every byte of it, including the tail
    // after a short read. An empty file gets no block, and GetBytes then answers its placeholder
    // byte.
    data = size > 0 ? std::make_shared_for_overwrite<uint8_t[]>(static_cast<size_t>(size)) : nullptr;
    return data.get();
}

int32_t CPFileReader::LoadFromArchives()
{
    for (const CPArchiveRecord& record : GetArchiveTable())
    {
        const auto found = record.entries.find(fileName);
        if (found == record.entries.end())
            continue;
        FileHandle archive = OpenForReading(plat::ResolvePath(record.archivePath));
        // An archive that does not open is passed over, so a later one holding the same name can
        // still answer.
        if (!archive)
            continue;

        const CPArchiveEntry entry = found->second;
        const int64_t archiveSize = FileSize(archive.get());
        // A failed FileSize gives -1, which is below every valid offset, so this test catches it
        // too.
        if (entry.offset < 0 || entry.size < 0 || archiveSize < entry.offset ||
            fseeko(archive.get(), entry.offset, SEEK_SET) != 0)
            return plat::kFail;

        // Never allocate more than the archive can hold: a damaged index may claim anything.
        const int64_t available = std::min<int64_t>(entry.size, archiveSize - entry.offset);
        length = entry.size;
        uint8_t* room = MakeRoom(available);
        const size_t got = ReadAll(archive.get(), room, static_cast<size_t>(available));
        // Archive entries are unscrambled whatever the reader's scrambled flag says; the flag
        // concerns loose files only.
        UnscrambleBuffer(room, static_cast<size_t>(available));
        // Compared with the size the index claims: an entry of 100 bytes with only 60 left in the
        // archive keeps those 60 but answers failure.
        return got == static_cast<size_t>(entry.size) ? plat::kOk : plat::kFail;
    }
    return plat::kFail;
}

int32_t CPFileReader::Read(void* destination, int32_t count)
{
    if (count < 0)
    {
        pastEnd = true;
        return plat::kFail;
    }
    // With 3 bytes left, a read of 4 copies 3, sets the last to zero, leaves the cursor at the end
    // and answers failure.
    const int32_t copied = std::clamp(Remaining(), 0, count);
    // With nothing loaded the data pointer is null, so the copy is skipped rather than called with
    // it.
    if (copied > 0)
        std::memcpy(destination, data.get() + cursor, static_cast<size_t>(copied));
    if (copied < count)
    {
        std::memset(static_cast<uint8_t*>(destination) + copied, 0,
                    static_cast<size_t>(count - copied));
        pastEnd = true;
    }
    cursor += copied;
    return copied == count ? plat::kOk : plat::kFail;
}

int32_t CPFileReader::ReadInt()
{
    uint8_t bytes[4];
    Read(bytes, 4);
    // Built by shifts, so the host's byte order does not matter: 78 56 34 12 gives 0x12345678.
    // Widening to unsigned first keeps the top byte from shifting into a sign bit.
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 |
                           static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

float CPFileReader::ReadFloat()
{
    return std::bit_cast<float>(static_cast<uint32_t>(ReadInt()));
}

std::string CPFileReader::ReadString()
{
    const int32_t count = ReadInt();
    // The count is checked against the bytes left before any text is built, so a damaged count
    // cannot cause a huge allocation.
    if (count < 0 || count > Remaining())
    {
        pastEnd = true;
        cursor = GetLength();
        return std::string();
    }
    if (count == 0)
        return std::string();
    const char* start = GetData() + cursor;
    cursor += count;
    // The text ends at the first zero, yet the cursor has already moved past the full count, so
    // the next record stays aligned. A count of 8 holding "abc" and zeros gives "abc" and skips 8
    // bytes.
    const void* zero = std::memchr(start, 0, static_cast<size_t>(count));
    const size_t textLength = zero ? static_cast<const char*>(zero) - start : count;
    return std::string(start, textLength);
}

void CPFileReader::SetCursor(int32_t position)
{
    // Moving the cursor does not clear the past-end mark; only Load and LoadFrom do.
    cursor = std::clamp(position, 0, GetLength());
}
