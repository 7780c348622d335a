/*
 * Steps through a texture atlas by time and squeezes each vertex's first texture pair into the
 * current cell. The constructor tabulates the cell origins; each Apply advances the clock by one
 * FrameStep, copies the vertices and then remaps the copies.
 */
#include "Render/PVertexAnim.h"

#include "Render/PVertexCopy.h"

#include <algorithm>
#include <cmath>

// The this-> qualifier picks the clamped members over the raw parameters, so the divisions never
// see 0.
CPVertexAnim::CPVertexAnim(int32_t columns, int32_t rows, float speed)
    : columns(std::max(columns, 1)), rows(std::max(rows, 1)), speed(std::max(speed, 0.0f)),
      cellWidth(1.0f / float(this->columns)), cellHeight(1.0f / float(this->rows)),
      cellCount(this->columns * this->rows)
{
    cellU.resize(size_t(cellCount));
    cellV.resize(size_t(cellCount));
    for (int32_t j = 0; j < this->rows; ++j)
        for (int32_t k = 0; k < this->columns; ++k)
        {
            cellU[size_t(j * this->columns + k)] = float(k) / float(this->columns);
            cellV[size_t(j * this->columns + k)] = float(j) / float(this->rows);
        }
}

void CPVertexAnim::Update(float dt)
{
    clock += dt;
    // In doubles and modulo the cell count: a long-lived atlas never overflows an integer.
    currentCell = int32_t(std::fmod(std::floor(clock * double(speed)), double(cellCount)));
    if (currentCell < 0 || currentCell >= cellCount)
        currentCell = 0;
}

void CPVertexAnim::Apply(CPVertex* destination, const CPVertex* source, int32_t count)
{
    Update(FrameStep);
    CopyVertices(destination, source, count);
    const float u = cellU[size_t(currentCell)];
    const float v = cellV[size_t(currentCell)];
    for (int32_t i = 0; i < count; ++i)
    {
        // With 4 columns and a cell origin of 0.5, a u of 0.5 becomes 0.5 + 0.125 = 0.625.
        destination[i].uv0.x = u + destination[i].uv0.x / float(columns);
        destination[i].uv0.y = v + destination[i].uv0.y / float(rows);
    }
}

std::unique_ptr<IPVertexEffect> CPVertexAnim::Clone() const
{
    return std::make_unique<CPVertexAnim>(*this);
}
