#include "Render/PPerspectiveCamera.h"

#include "core/PSettings.h"

#include <cmath>

namespace
{

bool IsFinite(const plat::Matrix& m)
{
    for (const auto& row : m.m)
        for (float value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

plat::Plane PlaneThrough(const plat::Vector3& p0, const plat::Vector3& p1, const plat::Vector3& p2)
{
    const plat::Vector3 n = plat::Vec3Cross(p1 - p0, p2 - p0);
    return {n.x, n.y, n.z, -plat::Vec3Dot(n, p0)};
}

float Evaluate(const plat::Plane& p, const plat::Vector3& v)
{
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

} // namespace

// A degenerate camera (eye on the target, up along the line of sight, a zero screen height)
// keeps the matrices of its last good update rather than filling them with NaN.
void CPPerspectiveCamera::UpdateView()
{
    const plat::Vector3 direction = plat::Vec3Normalize(target - eye);
    const plat::Matrix newView = plat::MatrixLookAtLH(eye, target, up);
    const plat::Matrix newRotation = plat::MatrixLookAtLH({}, direction, up);
    plat::Matrix newInverse, newInverseRotation;
    if (plat::Vec3LengthSq(direction) == 0.0f || !IsFinite(newView) || !IsFinite(newRotation) ||
        !plat::MatrixInverse(newView, newInverse) ||
        !plat::MatrixInverse(newRotation, newInverseRotation))
        return;
    view = newView;
    inverseView = newInverse;
    rotationView = newRotation;
    inverseRotationView = newInverseRotation;
}

void CPPerspectiveCamera::UpdateProjection()
{
    const float aspect =
        static_cast<float>(cfg::screenWidth) / static_cast<float>(cfg::screenHeight);
    if (!std::isfinite(aspect) || aspect <= 0.0f)
        return;
    const plat::Matrix newProjection =
        plat::MatrixPerspectiveFovLH(fieldOfView, aspect, nearPlane, farPlane);
    const plat::Matrix newFar =
        plat::MatrixPerspectiveFovLH(fieldOfView, aspect, nearPlane, 1000.0f);
    if (!IsFinite(newProjection) || !IsFinite(newFar))
        return;
    projection = newProjection;
    farProjection = newFar;
}

void CPPerspectiveCamera::UpdateFrustum()
{
    plat::Matrix inverse;
    const plat::Matrix product = view * projection;
    if (!IsFinite(product) || !plat::MatrixInverse(product, inverse) || !IsFinite(inverse))
        return;
    viewProjection = product;
    rotationViewProjection = rotationView * farProjection;
    inverseViewProjection = inverse;

    // Corner i has x = ±1 from bit 0, y = ±1 from bit 1 and z = 0 or 1 from bit 2.
    plat::Vector3 c[8];
    plat::Vector3 centre;
    for (int i = 0; i < 8; ++i)
    {
        const plat::Vector3 clip{i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : 0.0f};
        c[i] = plat::Vec3TransformCoord(clip, inverse);
        centre += c[i] * 0.125f;
    }
    const plat::Plane planes[6] = {
        PlaneThrough(c[0], c[1], c[3]), // near
        PlaneThrough(c[4], c[5], c[7]), // far
        PlaneThrough(c[0], c[2], c[6]), // left
        PlaneThrough(c[1], c[3], c[7]), // right
        PlaneThrough(c[0], c[1], c[5]), // bottom
        PlaneThrough(c[2], c[3], c[7]), // top
    };
    for (int i = 0; i < 6; ++i)
    {
        const bool flip = Evaluate(planes[i], centre) < 0.0f;
        const float s = flip ? -1.0f : 1.0f;
        frustum[i] = {planes[i].a * s, planes[i].b * s, planes[i].c * s, planes[i].d * s};
    }
}

void CPPerspectiveCamera::Update()
{
    const bool anyDirty = viewDirty || projectionDirty;
    if (viewDirty)
    {
        UpdateView();
        viewDirty = false;
    }
    if (projectionDirty)
    {
        UpdateProjection();
        projectionDirty = false;
    }
    if (anyDirty)
        UpdateFrustum();
}

bool CPPerspectiveCamera::BoxInFrustum(const plat::Vector3& minimum,
                                       const plat::Vector3& maximum) const
{
    // The corner that lies furthest along a plane's normal decides for all eight. All six
    // planes are tested without early exit: cheaper than a branch that visibility decides.
    bool inside = true;
    for (const plat::Plane& p : frustum)
    {
        const float x = p.a > 0.0f ? maximum.x : minimum.x;
        const float y = p.b > 0.0f ? maximum.y : minimum.y;
        const float z = p.c > 0.0f ? maximum.z : minimum.z;
        inside &= p.a * x + p.b * y + p.c * z + p.d > 0.0f;
    }
    return inside;
}
