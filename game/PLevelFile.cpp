#include "game/PLevelFile.h"

#include "core/PFileReader.h"

#include <algorithm>

namespace
{
int32_t BytesAfterCursor(const CPFileReader& reader)
{
    return reader.GetLength() - reader.GetCursor();
}

// A count that the remaining bytes can hold, each item taking at least `itemBytes`; a count
// below 0 holds no items and always fits.
bool CountFits(const CPFileReader& reader, int32_t count, int32_t itemBytes)
{
    return count <= BytesAfterCursor(reader) / itemBytes;
}

plat::Vector3 ReadVector(CPFileReader& reader)
{
    plat::Vector3 v;
    v.x = reader.ReadFloat();
    v.y = reader.ReadFloat();
    v.z = reader.ReadFloat();
    return v;
}

bool ReadEntry(CPFileReader& reader, CPLevelEntry& entry)
{
    entry.name = reader.ReadString();
    if (reader.ReadPastEnd() || BytesAfterCursor(reader) < CPLevelFile::kMinEntryBytes - 4)
        return false;
    entry.position = ReadVector(reader);
    entry.rotation.x = reader.ReadFloat();
    entry.rotation.y = reader.ReadFloat();
    entry.rotation.z = reader.ReadFloat();
    entry.rotation.w = reader.ReadFloat();
    entry.scale = ReadVector(reader);
    return true;
}
} // namespace

bool CPLevelFile::Read(CPFileReader& reader)
{
    *this = CPLevelFile();
    reader.SetCursor(kHeaderBytes);
    // A light count below 1 holds no records at all: reckoned as 28 x (count - 1) bytes, the
    // further records of such a count would take a negative size and move the cursor back.
    const int32_t lights = std::max(reader.ReadInt(), 0);
    if (reader.ReadPastEnd())
        return false;
    if (lights > 0)
    {
        const int64_t lightBytes =
            kFirstLightBytes + int64_t{kFurtherLightBytes} * (int64_t{lights} - 1);
        if (lightBytes > BytesAfterCursor(reader))
            return false;
        reader.SetCursor(reader.GetCursor() + static_cast<int32_t>(lightBytes));
    }

    const int32_t objectCount = reader.ReadInt();
    if (reader.ReadPastEnd() || !CountFits(reader, objectCount, kMinEntryBytes))
        return false;
    std::vector<CPLevelEntry> read(static_cast<size_t>(std::max(objectCount, 0)));
    for (CPLevelEntry& entry : read)
        if (!ReadEntry(reader, entry))
            return false;

    const int32_t paths = reader.ReadInt();
    if (reader.ReadPastEnd() || !CountFits(reader, paths, kMinPathBytes))
        return false;
    lightCount = lights;
    entries = std::move(read);
    pathCount = std::max(paths, 0);
    return true;
}
