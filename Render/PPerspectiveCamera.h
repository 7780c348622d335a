#pragma once

#include "Render/PBaseCamera.h"
#include "platform/gfx/math/Plane.h"
#include "platform/gfx/math/Vector.h"

// A look-at camera with a perspective projection and its view frustum. The owner writes
// eye, target, up, field of view, near and far, raises the matching dirty flag and calls
// Update.
class CPPerspectiveCamera : public CPBaseCamera
{
  public:
    int32_t GetByteSize() const override { return 732; }
    std::string GetTypeName() const override { return "CPPerspectiveCamera"; }

    void Update();
    // What a look-at from position toward position + forward with this up gives, for an owner
    // that holds the view's axes already: forward and right of unit length at right angles,
    // right along up x forward. Eye, target and up are set; the view is made from the axes
    // as they are rather than from target - eye, which would only round them again; then the
    // rest is brought up to date as by Update.
    void LookAlong(const plat::Vector3& position, const plat::Vector3& forward,
                   const plat::Vector3& right, const plat::Vector3& upVector);
    // Takes the source's eye, target, up and view matrices (a second view of the same
    // scene), then brings the projection, when flagged, and the frustum up to date.
    void CopyViewFrom(const CPPerspectiveCamera& source);
    // The rotation view x the far-limited projection. Made when asked: nothing draws with
    // it every frame.
    plat::Matrix RotationViewProjection() const;
    // False when all eight corners of the box lie on or behind one frustum plane.
    bool BoxInFrustum(const plat::Vector3& minimum, const plat::Vector3& maximum) const;

    const plat::Vector3& GetEye() const { return eye; }
    const plat::Vector3& GetLookAt() const { return target; }

    // Inside is where a x + b y + c z + d > 0. Not normalised.
    plat::Plane frustum[6];
    plat::Vector3 target;
    plat::Vector3 eye;
    plat::Vector3 up;
    float fieldOfView = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    bool projectionDirty = false;
    bool viewDirty = false;
    plat::Matrix viewProjection = plat::Matrix::Identity();
    plat::Matrix inverseView = plat::Matrix::Identity(); // rows: the camera's axes and position
    plat::Matrix inverseViewProjection = plat::Matrix::Identity();

  private:
    void UpdateView();
    void SetViewFromAxes(const plat::Vector3 (&axes)[3]);
    void FinishUpdate(bool viewChanged);
    void UpdateProjection();
    void UpdateFrustum();
    void UpdateSides();
    void UpdateDepth();
    void TakeSidesFrom(const CPPerspectiveCamera& source);

    // Made with the projection: a moving camera changes its view every frame and its
    // projection rarely.
    plat::Matrix inverseProjection;
    bool hasProjection = false;
};

// The main view of the level's chase camera, or null while no level runs. Not counted: the
// chase camera owns it. Sprites take their billboard basis from its inverse view.
inline CPPerspectiveCamera* CurrentCamera = nullptr;
