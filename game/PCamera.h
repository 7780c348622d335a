#pragma once

#include "Render/PPerspectiveCamera.h"
#include "core/PObject.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <memory>
#include <string>

// Scripts switch the orbiting chase view on by setting it to exactly 0 (SetTemp/GetTemp).
inline float ScriptTemp = 1.0f;

// The level's chase camera: two perspective views that follow the level's active car
// with eased distance, field of view and direction, or show a fixed eye and look-at point.
// The level writes the car's state into it each frame and then calls Update.
class CPCamera : public IPObject
{
  public:
    static constexpr float kDegreesToRadians = 0.017453292f;
    // A new camera's angle would be 0, which gives its views a degenerate projection; this
    // angle stands in for that 0 until a script chooses one.
    static constexpr float kDefaultFov = 50.0f;

    CPCamera();
    ~CPCamera() override;

    int32_t GetByteSize() const override { return 252; }
    std::string GetTypeName() const override { return "CPCamera"; }

    void Update();
    void ActivateMain(int32_t key);
    void ActivateSecond(int32_t key);
    CPRef GetMainCamera() const { return CPRef(mainView.get()); }
    CPRef GetSecondCamera() const { return CPRef(secondView.get()); }
    CPPerspectiveCamera& MainView() const { return *mainView; }
    CPPerspectiveCamera& SecondView() const { return *secondView; }
    const plat::Vector3& GetEyePosition() const { return mainView->eye; }

    void SetFixedView(const plat::Vector3& eye, const plat::Vector3& lookAt,
                      const plat::Vector3& up);
    void SetYaw(float value);
    void SetPitch(float value);
    void SetDistance(float value);
    void SetSceneTree(const CPRef& tree) { sceneTree = tree; }
    // The wanted field of view in degrees, taken at once while the angle is 0 (or still the
    // default, which stands for that 0), eased toward by Update otherwise.
    void SetFov(float degrees);

    float steerYaw = 0.0f;
    float distance = 0.0f;
    float targetDistance = 0.0f;
    float yaw = -1.5707964f;
    float pitch = 0.0f;
    bool dirty = true;
    float fov = kDefaultFov;
    float targetFov = kDefaultFov;
    plat::Vector3 target;
    CPRef sceneTree;
    bool fixedView = false;
    plat::Vector3 lookOffset;
    float carSpeed = 0.0f;
    // Divisors of the speed terms; 0 (also the value before the level sets them) turns
    // the term off.
    float angleDiv = 0.0f;
    float velocity = 0.0f;
    float speedBias = 0.0f;
    float distanceDiv = 0.0f;
    plat::Vector3 fixedLookAt;
    plat::Vector3 fixedEye;
    plat::Vector3 fixedUp{0.0f, 0.0f, 1.0f};
    float carPitch = 0.0f;
    float smoothedCarPitch = 0.0f;
    float smoothedYaw = 0.0f;

  private:
    void UpdateFixed();
    bool ShowsFixedView() const;
    void UpdateChase();
    void FollowHeading(float step);
    void PlaceViews(const plat::Vector3& eye, const plat::Vector3& lookAt, const plat::Vector3& up);
    void SetViewsFov(float degrees);

    std::unique_ptr<CPPerspectiveCamera> mainView;
    std::unique_ptr<CPPerspectiveCamera> secondView;
    bool fovChosen = false; // false while fov is still kDefaultFov standing in for 0
};
