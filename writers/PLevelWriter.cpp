/*
 * Writes a level in one pass: a zeroed header, the lights, then object entries and paths, each
 * list after its count.
 */
#include "writers/PLevelWriter.h"

#include "core/PFileWriter.h"

namespace levelwriter
{
namespace
{
// Works in 4-byte steps, so `bytes` must be a multiple of 4; a remainder would be dropped.
void WriteZeros(CPFileWriter& file, int32_t bytes)
{
    for (int32_t i = 0; i < bytes / 4; ++i)
        file.WriteInt(0);
}

void WriteEntry(CPFileWriter& file, const CPLevelEntry& entry)
{
    file.WriteString(entry.name);
    for (float value : {entry.position.x, entry.position.y, entry.position.z, entry.rotation.x,
                        entry.rotation.y, entry.rotation.z, entry.rotation.w, entry.scale.x,
                        entry.scale.y, entry.scale.z})
        file.WriteFloat(value);
}
} // namespace

void Write(CPFileWriter& file, const CPLevelFileData& level)
{
    WriteZeros(file, CPLevelFile::kHeaderBytes);
    file.WriteInt(level.lightCount);
    // The first light has its own record size: three lights take one first and two further
    // records. Without the test, a count of 0 would give -1 further records.
    if (level.lightCount > 0)
        WriteZeros(file, CPLevelFile::kFirstLightBytes +
                             CPLevelFile::kFurtherLightBytes * (level.lightCount - 1));
    file.WriteInt(static_cast<int32_t>(level.entries.size()));
    for (const CPLevelEntry& entry : level.entries)
        WriteEntry(file, entry);
    file.WriteInt(static_cast<int32_t>(level.paths.size()));
    for (const CPPathRecord& path : level.paths)
        splinewriter::Write(file, path);
}
} // namespace levelwriter
