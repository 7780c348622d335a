#pragma once

#include <cstdint>
#include <vector>

// One 4 by 4 square of the ground grid: the ground triangles that overlap it (seen from
// above). The count always equals the list's length.
struct CPGroundCell
{
    int32_t count = 0;
    std::vector<int32_t> triangles;
};

// A cell's column (x) and row (y) in the ground grid.
struct CPCellIndex
{
    int32_t i = 0;
    int32_t j = 0;
};

inline bool operator==(const CPCellIndex& a, const CPCellIndex& b)
{
    return a.i == b.i && a.j == b.j;
}
