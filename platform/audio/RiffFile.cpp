/*
 * Reads and writes RIFF chunks through one byte position that Read, Write, Seek and the chunk walk
 * share. A file opened for reading is streamed from disk, while memory input and files being
 * written are held in a buffer. Descend and CreateChunk leave the position inside a chunk and
 * Ascend moves it past the end, so calls must nest as the chunks do. A created file reaches the
 * disk only when Close or the destructor writes the whole buffer to its target, which Abandon
 * prevents.
 */
#include "platform/audio/RiffFile.h"

#include "platform/fs/Path.h"
#include "platform/fs/ReplaceFile.h"

#include <algorithm>
#include <cstring>

namespace plat
{
namespace
{
// Chunk sizes are stored in 32 bits, which bounds how far a written file may grow.
constexpr uint64_t kRiffLimit = 0xFFFFFFFFull;

bool HasForm(uint32_t id)
{
    return id == kFourCCRiff || id == kFourCCList;
}

bool Matches(const RiffChunk& found, const RiffChunk& wanted, uint32_t flags)
{
    // The first flag set in this order decides; with none set, the next chunk matches whatever its
    // id.
    if (flags & kRiffFindChunk)
        return found.id == wanted.id;
    if (flags & kRiffFindRiff)
        return found.id == kFourCCRiff && found.formType == wanted.formType;
    if (flags & kRiffFindList)
        return found.id == kFourCCList && found.formType == wanted.formType;
    return true;
}

uint64_t PaddedEnd(const RiffChunk& chunk)
{
    // RIFF pads an odd chunk with one byte that its size does not count: contents at 20 with size
    // 5 end at 26. The sum is 64-bit so that a huge size cannot wrap.
    return uint64_t(chunk.dataOffset) + chunk.size + (chunk.size & 1);
}
} // namespace

std::unique_ptr<RiffFile> RiffFile::OpenRead(const std::string& realPath)
{
    // A folder would open as a stream but cannot be read.
    if (!IsRegularFile(realPath))
        return nullptr;
    std::unique_ptr<RiffFile> file(new RiffFile);
    file->disk.open(realPath, std::ios::binary);
    if (!file->disk.is_open())
        return nullptr;
    file->onDisk = true;
    return file;
}

std::unique_ptr<RiffFile> RiffFile::OpenMemory(const uint8_t* data, size_t size)
{
    std::unique_ptr<RiffFile> file(new RiffFile);
    if (size > 0)
        file->memory.assign(data, data + size);
    return file;
}

std::unique_ptr<RiffFile> RiffFile::Create(const std::string& realPath)
{
    std::unique_ptr<RiffFile> file(new RiffFile);
    file->writable = true;
    file->targetPath = realPath;
    return file;
}

RiffFile::~RiffFile()
{
    // The result of the write is lost here, so a caller that must know whether the file was
    // written calls Close itself.
    Close();
}

uint64_t RiffFile::Size()
{
    if (!onDisk)
        return memory.size();
    // An earlier read that hit the end leaves error bits that would make tellg fail. Moving the
    // stream here does not disturb reading, since Read seeks to position each time.
    disk.clear();
    disk.seekg(0, std::ios::end);
    const std::streamoff end = disk.tellg();
    return end < 0 ? 0 : uint64_t(end);
}

int64_t RiffFile::Read(void* dest, uint32_t count)
{
    if (closed || (!dest && count > 0))
        return -1;
    if (onDisk)
    {
        disk.clear();
        disk.seekg(std::streamoff(position));
        disk.read(static_cast<char*>(dest), count);
        const int64_t got = disk.gcount();
        position += got;
        return got;
    }
    // Seek may place the position past the end; without this test the subtraction below would
    // underflow.
    if (position >= memory.size())
        return 0;
    const uint64_t got = std::min<uint64_t>(count, memory.size() - position);
    if (got == 0)
        return 0; // nothing to copy, and dest may be null
    std::memcpy(dest, memory.data() + position, got);
    position += got;
    return int64_t(got);
}

int64_t RiffFile::Write(const void* source, uint32_t count)
{
    if (closed || !writable || (!source && count > 0) || position + count > kRiffLimit)
        return -1;
    // The buffer grows only when the write passes its end, so Ascend can go back and overwrite a
    // size in place. A gap left by a Seek is filled with zeros.
    if (memory.size() < position + count)
        memory.resize(position + count);
    if (count > 0)
        std::memcpy(memory.data() + position, source, count);
    position += count;
    return count;
}

int64_t RiffFile::Seek(int64_t offset, RiffSeek origin)
{
    int64_t base = 0;
    if (origin == RiffSeek::Current)
        base = int64_t(position);
    else if (origin == RiffSeek::End)
        base = int64_t(Size());
    const int64_t target = base + offset;
    // The checks come before the assignment, so a refused seek leaves the position where it was.
    if (closed || target < 0 || uint64_t(target) > kRiffLimit + 1)
        return -1;
    position = uint64_t(target);
    return target;
}

bool RiffFile::ReadUint32(uint32_t* value)
{
    uint8_t bytes[4];
    if (Read(bytes, 4) != 4)
        return false;
    *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
             uint32_t(bytes[3]) << 24;
    return true;
}

bool RiffFile::WriteUint32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return Write(bytes, 4) == 4;
}

bool RiffFile::Descend(RiffChunk* chunk, const RiffChunk* parent, uint32_t flags)
{
    if (!chunk || closed)
        return false;
    const uint64_t limit = parent ? uint64_t(parent->dataOffset) + parent->size : UINT64_MAX;
    // Each step moves at least one header forward, and the parent or the file bounds the walk.
    while (position + 8 <= limit)
    {
        RiffChunk found;
        if (!ReadUint32(&found.id) || !ReadUint32(&found.size))
            return false;
        // Taken before the form type is read, so the contents of a RIFF or LIST chunk count from
        // those four bytes: for a RIFF header at 0, dataOffset is 8 and the position ends at 12.
        found.dataOffset = uint32_t(position);
        if (HasForm(found.id) && !ReadUint32(&found.formType))
            return false;
        // The caller's chunk is both the search key and the answer. A failed search leaves it
        // unchanged but does not put the position back.
        if (Matches(found, *chunk, flags))
        {
            *chunk = found;
            return true;
        }
        // A chunk that claims to reach past the file ends the search. A match is returned before
        // this test, so its size may exceed what the file holds.
        if (PaddedEnd(found) > Size())
            return false;
        position = PaddedEnd(found);
    }
    return false;
}

bool RiffFile::Ascend(RiffChunk* chunk)
{
    if (!chunk || closed)
        return false;
    // A created chunk gets its size only now, from how far the position lies beyond dataOffset, so
    // the position must stand at the end of the contents. Seven bytes get a zero pad, and the
    // stored size is 7.
    if (chunk->dirty)
    {
        if (position < chunk->dataOffset || position - chunk->dataOffset > kRiffLimit)
            return false;
        const uint64_t size = position - chunk->dataOffset;
        const uint8_t pad = 0;
        if ((size & 1) && Write(&pad, 1) != 1)
            return false;
        // The size field is the four bytes just before dataOffset; PaddedEnd later brings the
        // position back past the contents.
        position = chunk->dataOffset - 4;
        if (!WriteUint32(uint32_t(size)))
            return false;
        chunk->size = uint32_t(size);
        chunk->dirty = false;
    }
    position = PaddedEnd(*chunk);
    return true;
}

bool RiffFile::CreateChunk(RiffChunk* chunk, uint32_t flags)
{
    if (!chunk || !writable || closed)
        return false;
    if (flags & kRiffCreateRiff)
        chunk->id = kFourCCRiff;
    else if (flags & kRiffCreateList)
        chunk->id = kFourCCList;
    // The size written here only holds the place until Ascend, prompted by dirty, stores the real
    // one.
    if (!WriteUint32(chunk->id) || !WriteUint32(chunk->size))
        return false;
    chunk->dataOffset = uint32_t(position);
    if (HasForm(chunk->id) && !WriteUint32(chunk->formType))
        return false;
    chunk->dirty = true;
    return true;
}

void RiffFile::Abandon()
{
    // Close writes only while writable is set, so clearing it first discards the buffer and leaves
    // the target untouched.
    writable = false;
    Close();
}

bool RiffFile::Close()
{
    if (closed)
        return true;
    // Set before the write, so the file is written at most once and a later call, the destructor's
    // included, returns at the check above.
    closed = true;
    if (onDisk)
        disk.close();
    if (!writable)
        return true;
    return WriteFileReplacing(targetPath, memory.data(), memory.size());
}
} // namespace plat
