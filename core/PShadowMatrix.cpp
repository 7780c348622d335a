/*
 * Keeps one optional matrix for the whole program; the getter's pointer must not outlive a clear.
 */
#include "core/PShadowMatrix.h"

#include <optional>

namespace
{
std::optional<plat::Matrix> shadowMatrix;
}

const plat::Matrix* GetShadowMatrix()
{
    return shadowMatrix ? &*shadowMatrix : nullptr;
}

void SetShadowMatrix(const plat::Matrix& matrix)
{
    shadowMatrix = matrix;
}

void ClearShadowMatrix()
{
    shadowMatrix.reset();
}
