#pragma once

#include "game/PLevelFile.h"
#include "writers/PSplineWriter.h"

#include <cstdint>
#include <vector>

class CPFileWriter;

// What a level file holds: its light records (written as zeros; the engine reads past
// them), object entries and track paths.
struct CPLevelFileData
{
    int32_t lightCount = 1;
    std::vector<CPLevelEntry> entries;
    std::vector<CPPathRecord> paths;
};

namespace levelwriter
{
void Write(CPFileWriter& file, const CPLevelFileData& level);
} // namespace levelwriter
