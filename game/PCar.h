#pragma once

#include "core/PObject.h"
#include "game/PVehicle.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"
#include "platform/physics/Controller.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Sensor.h"

#include <array>
#include <cstdint>
#include <string>

class CPGameObject;
class CPPhysicData;
class TiXmlDocument;

// The physical side of a race car: driving parameters from the car's XML description, one
// line sensor per wheel under the car's rigid body, and the controller that turns wheel
// contacts, throttle and steering into the body's force and torque each step. The car drives
// forward along minus Y of its body; wheels 0 and 1 are the steered front wheels.
class CPCar : public CPVehicle, public plat::physics::ControllerCallback
{
  public:
    static constexpr int32_t kMaxWheels = 8;
    using WheelVectors = std::array<plat::Vector3, kMaxWheels>;
    using WheelFloats = std::array<float, kMaxWheels>;

    explicit CPCar(CPGameObject* owner);
    ~CPCar() override;

    int32_t GetByteSize() const override { return 1248; }
    std::string GetTypeName() const override { return "CPCar"; }

    void Init(uint8_t sound);
    void LoadParams(uint8_t sound);
    // The engine, skid and nitro sounds of the player's car.
    void LoadSounds();
    void SetInput(float throttle, float steer);
    void SetStopLights(uint8_t on);
    void ApplyImpulse(const plat::Vector3& point, const plat::Vector3& impulse);

    void OnControllerStep(plat::physics::Controller* controller, float step) override;
    void ControlStep(plat::physics::Controller* controller, float step);
    void WheelForces(int32_t wheel, plat::Vector3& force, plat::Vector3& torque);
    void UpdateWheel(int32_t wheel, float step, const plat::Vector3& bodyVelocity);

    CPGameObject* GetOwner() const { return owner; }
    CPPhysicData* GetPhysicData() const;
    bool IsFrontWheel(int32_t wheel) const { return wheel < 2; }

    std::array<plat::physics::Sensor*, kMaxWheels> sensors{};
    std::string shadowName;
    uint8_t soundFlag = 0;
    float frontMinRadius = 0.0f;
    float backMinRadius = 0.0f;
    float frontAcceleration = 100.0f;
    float backAcceleration = 100.0f;
    float yaw = 0.0f;
    float pitch = 0.1f;
    uint8_t fixedMin = 0;
    uint8_t fixedMax = 0;
    uint8_t brake = 0;
    float brakeForce = 100.0f;
    float sensorLength = 1.5f;
    float sensorOffset = 0.0f;
    float sensorHeight = 0.0f;
    float wheelWidth = 0.0f;
    WheelVectors lastDust{};
    WheelFloats spin{};
    WheelFloats contactSpeed{};
    WheelVectors contactPoint{};
    WheelVectors restPosition{};
    WheelFloats suspensionOffset{};
    std::array<uint8_t, kMaxWheels> contact{};
    std::array<CPGameObject*, kMaxWheels> wheelParts{}; // children of the owner
    uint8_t debug = 0;
    float slideAmount = 0.0f;
    int32_t lastFrameSerial = 0;
    CPRef nitroSound;
    CPRef engineSound;
    CPRef skidSound;
    plat::physics::Transform bodyTransform;
    plat::physics::Transform inverseTransform;
    float nitroTank = 100.0f;
    float nitroRequest = 0.0f;
    int32_t wheelCount = 4;
    float throttleForce = 0.0f;
    float steering = 0.0f;
    // Where the wheel update last placed a wheel, in the car's frame; the chase camera's
    // steering look reads its side.
    plat::Vector3 wheelPoint{};
    float slide = 0.9f;
    plat::Vector4 steerDirection{};
    float speed = 0.0f;
    float wheelRadius = 0.5f;
    float frontSpring = 140.0f;
    float backSpring = 150.0f;
    float damping = 150.0f;
    float maxFrontSpeed = 30.0f;
    float maxRearSpeed = 15.0f;
    float frontFriction = 100.0f;
    float backFriction = 240.0f;
    plat::Vector4 velocity{};
    CPGameObject* stopLights = nullptr;
    CPGameObject* stopLights2 = nullptr;
    CPGameObject* backLights = nullptr;
    CPGameObject* backLights2 = nullptr;
    uint8_t brakeHold = 0;
    float enginePitch = 0.0f;

  private:
    void ReadWheelGeometry(TiXmlDocument& description);
    void SendParamEvents(TiXmlDocument& description);
    void ReadDriving(TiXmlDocument& description);
    void AddWheelSensors();
    void TakeLights();
    void FrameUpdate();
    // The nitro glow on the sprites under the part "glass".
    void GlowGlass();
    void ThrowDust(int32_t wheel, const plat::Vector3& bodyVelocity);
    void PlaceWheelPart(int32_t wheel);

    CPGameObject* owner;
};

// The wheel's drawn turn: about x by the spin, then about z by the steering angle.
plat::Quaternion WheelRotation(float spin, float steer);
