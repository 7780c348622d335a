#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Matrix.h"

// A counted holder of camera matrices. The screen camera keeps its pixel projection in the
// first matrix.
class CPBaseCamera : public IPObject
{
  public:
    int32_t GetByteSize() const override { return 328; }
    std::string GetTypeName() const override { return "CPBaseCamera"; }

    void SetMatrix(const plat::Matrix& matrix) { view = matrix; }

    plat::Matrix view = plat::Matrix::Identity();
    plat::Matrix projection = plat::Matrix::Identity();
    plat::Matrix farProjection = plat::Matrix::Identity(); // far plane fixed at 1000
    plat::Matrix rotationView = plat::Matrix::Identity();  // look-at from the origin
    plat::Matrix inverseRotationView = plat::Matrix::Identity();
};
