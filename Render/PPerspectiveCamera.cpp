#include "Render/PPerspectiveCamera.h"

#include "core/PSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{

constexpr uint32_t kExponentBits = 0x7F800000u;

// No element is infinite or NaN: no exponent field is all ones. Integer work without a
// branch per element, as every moving camera checks several matrices a frame.
bool IsFinite(const plat::Matrix& m)
{
    uint32_t bits[16];
    std::memcpy(bits, m.m, sizeof bits);
    uint32_t special = 0;
    for (uint32_t b : bits)
        special |= static_cast<uint32_t>((b & kExponentBits) == kExponentBits);
    return special == 0;
}

// The view matrix of orthonormal axes and its inverse in closed form: the rotation's
// inverse is its transpose. Rebuilt every frame by every moving camera, so no general inverse.
struct LookAt
{
    plat::Matrix view;
    plat::Matrix inverse;
    plat::Matrix rotation;
    plat::Matrix inverseRotation;
};

// False when eye, target and up span no view (eye on the target, up along the line of
// sight) or hold a value that is not finite.
bool MakeLookAt(const plat::Vector3& eye, const plat::Vector3& target, const plat::Vector3& up,
                LookAt& out)
{
    const plat::Vector3 z = plat::Vec3Normalize(target - eye);
    const plat::Vector3 x = plat::Vec3Normalize(plat::Vec3Cross(up, z));
    if (plat::Vec3LengthSq(z) == 0.0f || plat::Vec3LengthSq(x) == 0.0f)
        return false;
    const plat::Vector3 y = plat::Vec3Cross(z, x);
    const plat::Vector3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
    {
        const float column[3] = {axes[c].x, axes[c].y, axes[c].z};
        for (int r = 0; r < 3; ++r)
        {
            out.view.m[r][c] = out.rotation.m[r][c] = column[r];
            out.inverse.m[c][r] = out.inverseRotation.m[c][r] = column[r];
        }
        out.view.m[3][c] = -plat::Vec3Dot(axes[c], eye);
    }
    out.inverse.m[3][0] = eye.x;
    out.inverse.m[3][1] = eye.y;
    out.inverse.m[3][2] = eye.z;
    for (plat::Matrix* m : {&out.view, &out.inverse, &out.rotation, &out.inverseRotation})
        m->m[3][3] = 1.0f;
    return IsFinite(out.view) && IsFinite(out.inverse);
}

// Inverse of a left-handed perspective projection (scales on the diagonal, the depth
// terms in the third column); false for one that maps everything to a point.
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
    return IsFinite(out);
}

// a x p for a left-handed perspective p (scales on the diagonal, the depth terms in the
// third column, w taken from z): five products a row instead of sixteen, same values.
plat::Matrix TimesPerspective(const plat::Matrix& a, const plat::Matrix& p)
{
    plat::Matrix r;
    for (int i = 0; i < 4; ++i)
    {
        r.m[i][0] = a.m[i][0] * p.m[0][0];
        r.m[i][1] = a.m[i][1] * p.m[1][1];
        r.m[i][2] = a.m[i][2] * p.m[2][2] + a.m[i][3] * p.m[3][2];
        r.m[i][3] = a.m[i][2] * p.m[2][3];
    }
    return r;
}

// q x b for q an inverse perspective as InversePerspective makes it.
plat::Matrix InversePerspectiveTimes(const plat::Matrix& q, const plat::Matrix& b)
{
    plat::Matrix r;
    for (int j = 0; j < 4; ++j)
    {
        r.m[0][j] = q.m[0][0] * b.m[0][j];
        r.m[1][j] = q.m[1][1] * b.m[1][j];
        r.m[2][j] = q.m[2][3] * b.m[3][j];
        r.m[3][j] = q.m[3][2] * b.m[2][j] + q.m[3][3] * b.m[3][j];
    }
    return r;
}

} // namespace

// A degenerate camera keeps the matrices of its last good update rather than filling them
// with NaN.
void CPPerspectiveCamera::UpdateView()
{
    LookAt made;
    if (!MakeLookAt(eye, target, up, made))
        return;
    view = made.view;
    inverseView = made.inverse;
    rotationView = made.rotation;
    inverseRotationView = made.inverseRotation;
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

bool CPPerspectiveCamera::RefreshInverseProjection()
{
    // The only terms the inverse is made from, compared bit for bit.
    const float terms[4] = {projection.m[0][0], projection.m[1][1], projection.m[2][2],
                            projection.m[3][2]};
    if (!inverseKnown || std::memcmp(terms, invertedTerms, sizeof terms) != 0)
    {
        std::memcpy(invertedTerms, terms, sizeof terms);
        inverseValid = InversePerspective(projection, inverseProjection);
        inverseKnown = true;
    }
    return inverseValid;
}

void CPPerspectiveCamera::UpdateFrustum()
{
    const plat::Matrix product = TimesPerspective(view, projection);
    if (!IsFinite(product) || !RefreshInverseProjection())
        return;
    const plat::Matrix inverse = InversePerspectiveTimes(inverseProjection, inverseView);
    if (!IsFinite(inverse))
        return;
    viewProjection = product;
    rotationViewProjection = TimesPerspective(rotationView, farProjection);
    inverseViewProjection = inverse;

    // A point p is inside where each clip coordinate lies within w: the planes read
    // straight off the columns of the view-projection (x and y within +-w, z within 0..w).
    auto column = [&product](int k) {
        return plat::Plane{product.m[0][k], product.m[1][k], product.m[2][k], product.m[3][k]};
    };
    auto sum = [](const plat::Plane& p, const plat::Plane& q, float sign) {
        return plat::Plane{p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d};
    };
    const plat::Plane x = column(0), y = column(1), z = column(2), w = column(3);
    frustum[0] = z;                // near
    frustum[1] = sum(w, z, -1.0f); // far
    frustum[2] = sum(w, x, 1.0f);  // left
    frustum[3] = sum(w, x, -1.0f); // right
    frustum[4] = sum(w, y, 1.0f);  // bottom
    frustum[5] = sum(w, y, -1.0f); // top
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
    // Under the same projection the products and planes are the source's as well.
    if (projection == source.projection && farProjection == source.farProjection)
    {
        viewProjection = source.viewProjection;
        inverseViewProjection = source.inverseViewProjection;
        rotationViewProjection = source.rotationViewProjection;
        std::copy(std::begin(source.frustum), std::end(source.frustum), std::begin(frustum));
        return;
    }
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
