// RIFF chunk walks over arbitrary bytes, held in memory and read from disk: every chunk is
// entered (forms down to a fixed depth), partly read and left, searching by id, form or not
// at all as the first byte says. Both readers must see the same chunks and the same bytes.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"
#include "platform/audio/RiffFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kMaxDepth = 6;
constexpr size_t kMaxSteps = 512;

// What the walk saw, in order: chunk fields and the bytes read from chunks.
using Trace = std::vector<uint64_t>;

struct Walk
{
    plat::RiffFile& file;
    uint8_t pattern;
    Trace trace;
    size_t steps = 0;

    // The search of step n: the next chunk, a "data" chunk, a "LIST" of "INFO", or a "RIFF"
    // form of "WAVE".
    void Search(size_t step, plat::RiffChunk& wanted, uint32_t& flags) const
    {
        switch ((pattern >> (step % 4 * 2)) & 3)
        {
        case 0:
            flags = 0;
            break;
        case 1:
            wanted.id = plat::MakeFourCC('d', 'a', 't', 'a');
            flags = plat::kRiffFindChunk;
            break;
        case 2:
            wanted.formType = plat::MakeFourCC('I', 'N', 'F', 'O');
            flags = plat::kRiffFindList;
            break;
        default:
            wanted.formType = plat::MakeFourCC('W', 'A', 'V', 'E');
            flags = plat::kRiffFindRiff;
            break;
        }
    }

    void Enter(const plat::RiffChunk* parent, int depth)
    {
        while (steps < kMaxSteps)
        {
            plat::RiffChunk chunk;
            uint32_t flags = 0;
            Search(steps++, chunk, flags);
            if (!file.Descend(&chunk, parent, flags))
                return;
            FuzzCheck(uint64_t{chunk.dataOffset} <= file.Size());
            if (parent)
                FuzzCheck(chunk.dataOffset >= parent->dataOffset + 8 &&
                          chunk.dataOffset <= uint64_t{parent->dataOffset} + parent->size);
            trace.insert(trace.end(), {chunk.id, chunk.size, chunk.formType, chunk.dataOffset});
            const bool form = chunk.id == plat::kFourCCRiff || chunk.id == plat::kFourCCList;
            if (form && depth < kMaxDepth)
                Enter(&chunk, depth + 1);
            else
                ReadSome(chunk);
            if (!file.Ascend(&chunk))
                return;
            trace.push_back(file.Tell());
        }
    }

    void ReadSome(const plat::RiffChunk& chunk)
    {
        uint8_t bytes[16] = {};
        const int64_t got = file.Read(bytes, chunk.size < 16 ? chunk.size : 16);
        FuzzCheck(got >= 0 && got <= 16);
        trace.push_back(static_cast<uint64_t>(got));
        trace.insert(trace.end(), bytes, bytes + got);
    }
};

Trace WalkFile(plat::RiffFile& file, uint8_t pattern)
{
    Walk walk{file, pattern, {}};
    walk.Enter(nullptr, 0);
    return walk.trace;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t pattern = data[0];
    ++data;
    --size;

    std::unique_ptr<plat::RiffFile> memory = plat::RiffFile::OpenMemory(data, size);
    FuzzCheck(memory != nullptr);
    const Trace inMemory = WalkFile(*memory, pattern);

    static const FuzzTempFile file("riff");
    if (!file.Write(data, size))
        return 0;
    std::unique_ptr<plat::RiffFile> disk = plat::RiffFile::OpenRead(file.path);
    if (!disk)
        return 0;
    FuzzCheck(WalkFile(*disk, pattern) == inMemory);
    return 0;
}
