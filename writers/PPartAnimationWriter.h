#pragma once

#include "platform/gfx/math/Matrix.h"

#include <string>
#include <vector>

class CPFileWriter;

// Writes part-animation files ("Data\Animations"): one track of keyed matrices per part.
struct CPPartKey
{
    float duration = 0.0f;
    plat::Matrix matrix = plat::Matrix::Identity(); // the fourth column is not stored
};

struct CPPartTrack
{
    std::string name;
    std::vector<CPPartKey> keys;
};

namespace partanimationwriter
{
void Write(CPFileWriter& file, const std::vector<CPPartTrack>& tracks);
// One track as it follows the track count: its name, key count and keys.
void WriteTrack(CPFileWriter& file, const CPPartTrack& track);
} // namespace partanimationwriter
