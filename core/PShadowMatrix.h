#pragma once

#include "platform/gfx/math/Matrix.h"

// The planar shadow projection of the current level, set when a level loads. Until
// then there is none and bounds are not widened for shadows.
const plat::Matrix* GetShadowMatrix();
void SetShadowMatrix(const plat::Matrix& matrix);
void ClearShadowMatrix();
