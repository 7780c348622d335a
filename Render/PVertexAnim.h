#pragma once

#include "Render/PVertexEffect.h"

#include <vector>

// Plays a texture atlas cell by cell (cells numbered row by row): the first texture pair is
// mapped into the current cell.
class CPVertexAnim : public IPVertexEffect
{
  public:
    // 256 x 256 cells: finer than any atlas a texture holds.
    static constexpr int64_t kMaxCells = 65536;

    // At least one column and one row and a speed that is not negative (cells per second);
    // the factory refuses anything else, and grids of more than kMaxCells cells.
    CPVertexAnim(int32_t columns, int32_t rows, float speed);

    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, int32_t count) override;
    std::unique_ptr<IPVertexEffect> Clone() const override;

    int32_t GetCurrentCell() const { return currentCell; }
    int32_t GetCellCount() const { return cellCount; }

  private:
    int32_t columns;
    int32_t rows;
    float speed;
    double clock = 0.0;
    std::vector<float> cellU;
    std::vector<float> cellV;
    float cellWidth;
    float cellHeight;
    int32_t currentCell = 0;
    int32_t cellCount;
};
