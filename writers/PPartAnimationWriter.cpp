/*
 * Puts the track count first and then the tracks in order, each key a duration followed by twelve
 * matrix floats; counts alone tell a reader where a track or the file ends.
 */
#include "writers/PPartAnimationWriter.h"

#include "core/PFileWriter.h"
#include "writers/PMeshWriter.h"

namespace partanimationwriter
{
void Write(CPFileWriter& file, const std::vector<CPPartTrack>& tracks)
{
    file.WriteInt(static_cast<int32_t>(tracks.size()));
    for (const CPPartTrack& track : tracks)
        WriteTrack(file, track);
}

void WriteTrack(CPFileWriter& file, const CPPartTrack& track)
{
    file.WriteString(track.name);
    file.WriteInt(static_cast<int32_t>(track.keys.size()));
    for (const CPPartKey& key : track.keys)
    {
        file.WriteFloat(key.duration);
        meshwriter::WriteMatrixColumns(file, key.matrix);
    }
}
} // namespace partanimationwriter
