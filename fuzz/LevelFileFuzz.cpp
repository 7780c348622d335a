// The front of a level file (header, lights, object entries, path count). Whatever it reads
// fits the input: never more entries or paths than its bytes could hold.
#include "core/PFileReader.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"
#include "game/PLevelFile.h"
#include "platform/Result.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFile file("level");
    if (!file.Write(data, size))
        return 0;
    CPFileReader reader(file.path);
    if (reader.Load() != plat::kOk)
        return 0;
    CPLevelFile level;
    if (!level.Read(reader))
    {
        FuzzCheck(level.entries.empty() && level.pathCount == 0);
        return 0;
    }
    FuzzCheck(level.entries.size() <= size / CPLevelFile::kMinEntryBytes);
    FuzzCheck(size_t(level.pathCount) <= size / CPLevelFile::kMinPathBytes);
    FuzzCheck(reader.GetCursor() + level.pathCount * CPLevelFile::kMinPathBytes <=
              reader.GetLength());
    return 0;
}
