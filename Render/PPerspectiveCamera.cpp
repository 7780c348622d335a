#include "Render/PPerspectiveCamera.h"

#include "core/PSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{

// Beyond this a coordinate or a matrix term makes no sound camera: a view or projection that
// needs one keeps its last good matrices. Within it no product of two terms, nor a sum of a
// few such products, overflows, so the products and inverses need no test of their own.
constexpr float kLargestTerm = 1.0e18f;

// Branchless: a moving camera tests a few dozen values every frame. False for NaN as well.
template <typename... Values>
bool AllWithinRange(Values... values)
{
    return (... & (std::fabs(values) < kLargestTerm));
}

bool WithinRange(const plat::Matrix& m)
{
    bool within = true;
    for (const auto& row : m.m)
        within &= AllWithinRange(row[0], row[1], row[2], row[3]);
    return within;
}

// The world axes (right, up, forward) of a look-at from eye toward target; false when they
// span no view (eye on the target, up along the line of sight).
bool LookAtAxes(const plat::Vector3& eye, const plat::Vector3& target, const plat::Vector3& up,
                plat::Vector3 (&axes)[3])
{
    const plat::Vector3 z = plat::Vec3Normalize(target - eye);
    const plat::Vector3 x = plat::Vec3Normalize(plat::Vec3Cross(up, z));
    if (plat::Vec3LengthSq(z) == 0.0f || plat::Vec3LengthSq(x) == 0.0f)
        return false;
    axes[0] = x;
    axes[1] = plat::Vec3Cross(z, x);
    axes[2] = z;
    return true;
}

// The axes as columns (a view's rotation) over the given translation.
plat::Matrix AxesAsColumns(const plat::Vector3 (&a)[3], const plat::Vector3& t)
{
    return {{{a[0].x, a[1].x, a[2].x, 0.0f},
             {a[0].y, a[1].y, a[2].y, 0.0f},
             {a[0].z, a[1].z, a[2].z, 0.0f},
             {t.x, t.y, t.z, 1.0f}}};
}

// The axes as rows (the rotation's inverse, its transpose) over the given position.
plat::Matrix AxesAsRows(const plat::Vector3 (&a)[3], const plat::Vector3& p)
{
    return {{{a[0].x, a[0].y, a[0].z, 0.0f},
             {a[1].x, a[1].y, a[1].z, 0.0f},
             {a[2].x, a[2].y, a[2].z, 0.0f},
             {p.x, p.y, p.z, 1.0f}}};
}

// Inverse of a left-handed perspective projection (scales on the diagonal, the depth
// terms in the third column); false for one that maps everything to a point or has a term
// out of range.
bool InversePerspective(const plat::Matrix& p, plat::Matrix& out)
{
    const float xScale = p.m[0][0], yScale = p.m[1][1], a = p.m[2][2], b = p.m[3][2];
    if (xScale == 0.0f || yScale == 0.0f || b == 0.0f)
        return false;
    out = plat::Matrix{};
    out.m[0][0] = 1.0f / xScale;
    out.m[1][1] = 1.0f / yScale;
    out.m[2][3] = 1.0f / b;
    out.m[3][2] = 1.0f;
    out.m[3][3] = -a / b;
    return WithinRange(out);
}

plat::Plane Column(const plat::Matrix& m, int k)
{
    return plat::Plane{m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]};
}

plat::Plane Sum(const plat::Plane& p, const plat::Plane& q, float sign)
{
    return plat::Plane{p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d};
}

} // namespace

// A degenerate camera keeps the matrices of its last good update rather than filling them
// with NaN.
void CPPerspectiveCamera::UpdateView()
{
    plat::Vector3 axes[3];
    if (LookAtAxes(eye, target, up, axes))
        SetViewFromAxes(axes);
}

// The view is made of the camera's axes and the eye's coordinates along them; its rotation's
// inverse is the transpose, so a moving camera needs no general inverse. Nothing changes when
// a term would be out of range (an eye at infinity or NaN).
void CPPerspectiveCamera::SetViewFromAxes(const plat::Vector3 (&axes)[3])
{
    const plat::Vector3 eyeOnAxes{-plat::Vec3Dot(axes[0], eye), -plat::Vec3Dot(axes[1], eye),
                                  -plat::Vec3Dot(axes[2], eye)};
    const plat::Vector3 &x = axes[0], &y = axes[1], &z = axes[2];
    if (!AllWithinRange(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, eyeOnAxes.x, eyeOnAxes.y,
                        eyeOnAxes.z, eye.x, eye.y, eye.z))
        return;
    view = AxesAsColumns(axes, eyeOnAxes);
    inverseView = AxesAsRows(axes, eye);
    rotationView = AxesAsColumns(axes, {});
    inverseRotationView = AxesAsRows(axes, {});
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
    plat::Matrix newInverse;
    if (!WithinRange(newProjection) || !WithinRange(newFar) ||
        !InversePerspective(newProjection, newInverse))
        return;
    projection = newProjection;
    farProjection = newFar;
    inverseProjection = newInverse;
    hasProjection = true;
}

// The view and the projections hold terms within range only, so every product is finite.
void CPPerspectiveCamera::UpdateFrustum()
{
    if (!hasProjection)
        return;
    UpdateSides();
    UpdateDepth();
}

// The projection is a left-handed perspective (scales on the diagonal, the depth terms in the
// third column, w taken from z) and its inverse the matching sparse one, so each product term
// needs one or two multiplications instead of four; the values are the full products'.
// A point is inside where each clip coordinate lies within w: the planes read straight off
// the columns of the view-projection (x and y within +-w, z within 0..w).
void CPPerspectiveCamera::UpdateSides()
{
    for (int i = 0; i < 4; ++i)
    {
        viewProjection.m[i][0] = view.m[i][0] * projection.m[0][0];
        viewProjection.m[i][1] = view.m[i][1] * projection.m[1][1];
        viewProjection.m[i][3] = view.m[i][2] * projection.m[2][3];
    }
    for (int j = 0; j < 4; ++j)
    {
        inverseViewProjection.m[0][j] = inverseProjection.m[0][0] * inverseView.m[0][j];
        inverseViewProjection.m[1][j] = inverseProjection.m[1][1] * inverseView.m[1][j];
    }
    const plat::Plane x = Column(viewProjection, 0), y = Column(viewProjection, 1),
                      w = Column(viewProjection, 3);
    frustum[2] = Sum(w, x, 1.0f);  // left
    frustum[3] = Sum(w, x, -1.0f); // right
    frustum[4] = Sum(w, y, 1.0f);  // bottom
    frustum[5] = Sum(w, y, -1.0f); // top
}

void CPPerspectiveCamera::UpdateDepth()
{
    for (int i = 0; i < 4; ++i)
        viewProjection.m[i][2] =
            view.m[i][2] * projection.m[2][2] + view.m[i][3] * projection.m[3][2];
    for (int j = 0; j < 4; ++j)
    {
        inverseViewProjection.m[2][j] = inverseProjection.m[2][3] * inverseView.m[3][j];
        inverseViewProjection.m[3][j] = inverseProjection.m[3][2] * inverseView.m[2][j] +
                                        inverseProjection.m[3][3] * inverseView.m[3][j];
    }
    const plat::Plane z = Column(viewProjection, 2), w = Column(viewProjection, 3);
    frustum[0] = z;                // near
    frustum[1] = Sum(w, z, -1.0f); // far
}

// The sides of a view of the same eye with the same field of view and aspect.
void CPPerspectiveCamera::TakeSidesFrom(const CPPerspectiveCamera& source)
{
    for (int i = 0; i < 4; ++i)
    {
        viewProjection.m[i][0] = source.viewProjection.m[i][0];
        viewProjection.m[i][1] = source.viewProjection.m[i][1];
        viewProjection.m[i][3] = source.viewProjection.m[i][3];
    }
    for (int j = 0; j < 4; ++j)
    {
        inverseViewProjection.m[0][j] = source.inverseViewProjection.m[0][j];
        inverseViewProjection.m[1][j] = source.inverseViewProjection.m[1][j];
    }
    std::copy(std::begin(source.frustum) + 2, std::end(source.frustum), std::begin(frustum) + 2);
}

plat::Matrix CPPerspectiveCamera::RotationViewProjection() const
{
    plat::Matrix r;
    for (int i = 0; i < 4; ++i)
    {
        r.m[i][0] = rotationView.m[i][0] * farProjection.m[0][0];
        r.m[i][1] = rotationView.m[i][1] * farProjection.m[1][1];
        r.m[i][2] = rotationView.m[i][2] * farProjection.m[2][2] +
                    rotationView.m[i][3] * farProjection.m[3][2];
        r.m[i][3] = rotationView.m[i][2] * farProjection.m[2][3];
    }
    return r;
}

void CPPerspectiveCamera::Update()
{
    const bool viewChanged = viewDirty;
    if (viewDirty)
    {
        UpdateView();
        viewDirty = false;
    }
    FinishUpdate(viewChanged);
}

void CPPerspectiveCamera::LookAlong(const plat::Vector3& position, const plat::Vector3& forward,
                                    const plat::Vector3& right, const plat::Vector3& upVector)
{
    eye = position;
    target = position + forward;
    up = upVector;
    const plat::Vector3 axes[3] = {right, plat::Vec3Cross(forward, right), forward};
    SetViewFromAxes(axes);
    viewDirty = false;
    FinishUpdate(true);
}

void CPPerspectiveCamera::FinishUpdate(bool viewChanged)
{
    const bool changed = viewChanged || projectionDirty;
    if (projectionDirty)
    {
        UpdateProjection();
        projectionDirty = false;
    }
    if (changed)
        UpdateFrustum();
}

void CPPerspectiveCamera::CopyViewFrom(const CPPerspectiveCamera& source)
{
    eye = source.eye;
    target = source.target;
    up = source.up;
    view = source.view;
    inverseView = source.inverseView;
    rotationView = source.rotationView;
    inverseRotationView = source.inverseRotationView;
    viewDirty = false;
    if (projectionDirty)
    {
        UpdateProjection();
        projectionDirty = false;
    }
    if (!hasProjection)
        return;
    // The second view of the chase camera differs from the first in its far plane only.
    const bool sameSides = source.hasProjection &&
                           projection.m[0][0] == source.projection.m[0][0] &&
                           projection.m[1][1] == source.projection.m[1][1] &&
                           projection.m[2][3] == source.projection.m[2][3];
    if (sameSides)
        TakeSidesFrom(source);
    else
        UpdateSides();
    UpdateDepth();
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
