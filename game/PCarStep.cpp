// The car's controller step: suspension, damping, side friction, drive and brake forces per
// wheel, drag and nitro, the wheels' drawing and dust, and the once-a-frame nitro tank and
// engine pitch.

#include "Render/PEmitterDesc.h"
#include "Render/PParticleManager.h"
#include "Render/PRender.h"
#include "Render/PSprite.h"
#include "Sound/NSound.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PCollision.h"
#include "game/PEffectBudget.h"
#include "game/PGameData.h"
#include "game/PPhysicData.h"
#include "game/PShotMath.h"

#include <algorithm>
#include <cmath>

namespace kit = plat::physics;
using plat::Vec3Cross;
using plat::Vec3Dot;
using plat::Vector3;

namespace
{
constexpr float kQuarterTurn = 1.5707963267948966f;

Vector3 Flat(const plat::Vector4& v)
{
    return {v.x, v.y, v.z};
}

// Missing game data counts as a level not yet started.
bool LevelStarted()
{
    const CPGameData* data = GetGameData();
    return data && data->levelStarted;
}

CNSound* SoundOf(const CPRef& sound)
{
    return dynamic_cast<CNSound*>(sound.Get());
}

// v turned about the unit axis by the angle (right-handed).
Vector3 RotateAbout(const Vector3& v, const Vector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rodrigues' rotation. The axis needs unit length, or the result is scaled too. Up (0, 0, 1)
    // turned a quarter about (1, 0, 0) gives (0, -1, 0), the way a back wheel pushes.
    return v * c + Vec3Cross(axis, v) * s + axis * (Vec3Dot(axis, v) * (1.0f - c));
}
} // namespace

plat::Quaternion WheelRotation(float spin, float steer)
{
    // The spin is the left factor and the steer the right one; rotations do not commute, so
    // swapping them would tilt a steered wheel differently.
    plat::Matrix turn = plat::MatrixRotationX(spin);
    if (steer != 0.0f)
        turn = turn * plat::MatrixRotationZ(steer);
    return plat::QuaternionRotationMatrix(turn);
}

void CPCar::OnControllerStep(kit::Controller* controller, float step)
{
    ControlStep(controller, step);
}

// Refreshes the slide, the transforms and steerDirection first, since WheelForces reads them. The
// wheels' forces are then summed, drag and nitro join them, and the controller receives the totals
// once at the end.
void CPCar::ControlStep(kit::Controller* controller, float step)
{
    CPPhysicData* data = GetPhysicData();
    if (data == nullptr || data->rigidBody == nullptr || controller == nullptr)
        return;
    kit::RigidBody& body = *data->rigidBody;

    // Braking sets the slide at once; after release it fades by 3 per unit of time, so 0.6 is gone
    // after steps adding up to 0.2.
    slideAmount = brake != 0 ? slide : std::max(0.0f, slideAmount - 3.0f * step);
    bodyTransform = body.GetTransform();
    inverseTransform = kit::InverseTransform(bodyTransform);
    // WheelForces only ever raises these flags and returns early for a wheel off the ground, so
    // without the clearing a wheel would keep its last contact.
    std::fill(contact.begin(), contact.begin() + wheelCount, 0);

    const Vector3 bodyVelocity = body.GetVelocity();
    velocity = {bodyVelocity.x, bodyVelocity.y, bodyVelocity.z, 0.0f};
    speed = plat::Vec3Length(bodyVelocity);

    // Steering weakens with speed: at 20 half of it is left, and from 36 on a tenth. A sliding car
    // keeps the full angle.
    const float k = slideAmount != 0.0f ? 1.0f : 1.0f - std::min(0.025f * speed, 0.9f);
    const float angle = k * steering;
    Vector3 direction = kit::RotateVector(bodyTransform, {std::sin(angle), std::cos(angle), 0.0f});
    // Dropping the height keeps the front wheels' rolling direction horizontal even when the body
    // pitches, so its length has to be restored afterwards.
    direction.z = 0.0f;
    direction = SafeNormalize(direction);
    steerDirection = {direction.x, direction.y, 0.0f, 0.0f};

    Vector3 force, torque;
    for (int32_t i = 0; i < wheelCount; ++i)
        WheelForces(i, force, torque);
    // A second pass, because it uses the contact, contactSpeed, contactPoint and suspensionOffset
    // that WheelForces has just written.
    for (int32_t i = 0; i < wheelCount; ++i)
        UpdateWheel(i, step, bodyVelocity);

    const Vector3& yAxis = bodyTransform.rot[1];
    // Drag works only along the body's Y axis; sideways motion is left to the wheels' friction.
    force += yAxis * (-0.5f * Vec3Dot(bodyVelocity, yAxis));
    const Vector3 nitroForce = SafeNormalize(kit::RotateVector(bodyTransform, {0, -1, 0})) *
                               (80.0f * frontAcceleration * nitroRequest * step);
    // The sound starts again only once it has run out; otherwise it would jump back to its
    // beginning at every step.
    if (nitroRequest > 0.0f && soundFlag != 0)
        if (CNSound* nitro = SoundOf(nitroSound); nitro && !nitro->IsPlaying())
        {
            nitro->Rewind();
            nitro->Play(0, 0);
        }
    controller->SetControllerForce(force + nitroForce);
    controller->SetControllerTorque(torque);

    // Several steps may fall into one frame. The serial lets the first one through, and
    // FrameUpdate records it when done.
    if (FrameSerial != lastFrameSerial && LevelStarted())
        FrameUpdate();
}

// Adds one wheel's share to the sums. Without a sensor or any depth it adds nothing and contact
// stays 0, while suspensionOffset keeps its earlier value. The torque arms are offsets from the
// body's position in world axes.
void CPCar::WheelForces(int32_t i, Vector3& force, Vector3& torque)
{
    const size_t w = static_cast<size_t>(i);
    const kit::Sensor* sensor = sensors[w];
    if (sensor == nullptr)
        return;
    const bool front = IsFrontWheel(i);
    const float spring = front ? frontSpring : backSpring;
    const float depth = sensor->GetDetectDepth();
    if (depth <= 0.0f)
        return;
    kit::RigidBody& body = sensor->GetBody();

    const Vector3 c = sensor->GetDetectContactPoint();
    const Vector3 start = kit::TransformPoint(bodyTransform, sensor->GetLinePos());
    if (debug != 0)
        if (CPRender* render = GetRenderer())
            render->AddLine(0xFFFF00FF, start, c);
    contact[w] = 1;
    contactPoint[w] = c;

    // The deeper the sensor reaches into the ground, the higher the wheel sits, up to minRadius.
    // With radius 0.4, sensor length 0.6 and depth 0.3 the offset is 0.1. fixedMax wins over
    // fixedMin.
    const float minRadius = front ? frontMinRadius : backMinRadius;
    if (fixedMax != 0)
        suspensionOffset[w] = wheelRadius - sensorLength;
    else if (fixedMin != 0)
        suspensionOffset[w] = minRadius;
    else
        suspensionOffset[w] = std::min(wheelRadius - (sensorLength - depth), minRadius);

    // The normal is made to point upwards, so the spring cannot pull the car down.
    Vector3 n = sensor->GetDetectNormal();
    if (n.z < 0.0f)
        n = -n;
    const Vector3 w1 = kit::RotateVector(bodyTransform, sensor->GetLineUnitVector());
    const Vector3& position = bodyTransform.pos;
    const Vector3& yAxis = bodyTransform.rot[1];

    const Vector3 springForce = n * (spring * depth);
    const Vector3 r1 = start - position;
    force += springForce;
    torque += Vec3Cross(r1, springForce);

    const Vector3 pointVelocity = body.GetVelocityAtPoint(r1);
    // Only the speed along the sensor's line is damped; motion across it is the business of the
    // side friction below.
    const Vector3 dampingForce = w1 * (-damping * Vec3Dot(pointVelocity, w1));
    force += dampingForce;
    torque += Vec3Cross(r1, dampingForce);

    const Vector3 r2 = c - position;
    const Vector3 vc = body.GetVelocityAtPoint(r2);
    // Forward is the body's -Y, so the minus makes the contact speed positive when the car drives
    // forward.
    contactSpeed[w] = -Vec3Dot(vc, yAxis);

    const Vector3 d = Flat(steerDirection);
    const Vector3 vt = vc - n * Vec3Dot(vc, n);
    // What is left after removing the rolling direction is sideways slip: measured against the
    // steered direction in front, against the body's own axis at the back.
    const Vector3 vs = front ? vt - d * Vec3Dot(vt, d) : vt - yAxis * Vec3Dot(vt, yAxis);
    const Vector3 u = SafeNormalize(vs);
    // The slip is reduced to a unit vector, so friction has the same strength at any slip speed. A
    // slideAmount of 0.75 leaves the back wheels a quarter of their grip, and 1 leaves none.
    const Vector3 sideForce =
        front ? u * -frontFriction : u * (-backFriction * (1.0f - slideAmount));
    const Vector3 flatSide{sideForce.x, sideForce.y, 0.0f};
    force += flatSide;
    torque += Vec3Cross(r2, flatSide);

    // Holding the brake replaces the drive: the return skips the throttle. Going forward at 10 the
    // Y speed is -10, so the product is a push of 20 towards +Y, against the motion.
    if (brakeHold != 0)
    {
        const Vector3 b = front ? -d : -yAxis;
        const Vector3 brakeForceVector = b * (2.0f * Vec3Dot(vc, yAxis));
        force += brakeForceVector;
        torque += Vec3Cross(r2, brakeForceVector) * pitch;
        return;
    }

    // A back wheel pushes along the ground: its normal turned a quarter about the body's X
    // axis, which points forward on level ground.
    const Vector3 t =
        front ? SafeNormalize(-d) : RotateAbout(n, bodyTransform.rot[0], kQuarterTurn);
    // The slope of the push against the horizontal. Rounding can carry the product just past 1,
    // where acos has no result, hence the clamp.
    const float theta = std::acos(
        std::clamp(Vec3Dot(SafeNormalize(t), SafeNormalize({t.x, t.y, 0.0f})), -1.0f, 1.0f));
    Vector3 drive;
    if (throttleForce != 0.0f)
    {
        const float sign = throttleForce > 0.0f ? 1.0f : -1.0f;
        const float push = throttleForce > 0.0f ? frontAcceleration : backAcceleration;
        // Back wheels push harder uphill and downhill alike: on a 10 degree slope theta is 0.175
        // and the factor 1.87. The front direction is flat, so its factor stays 1.
        drive = t * (sign * push * (1.0f + 5.0f * std::fabs(theta)));
    }
    force += drive;
    torque += Vec3Cross(c - body.GetPos(), drive);
}

void CPCar::UpdateWheel(int32_t i, float step, const Vector3& bodyVelocity)
{
    const size_t w = static_cast<size_t>(i);
    const bool front = IsFrontWheel(i);
    const float half = wheelRadius * 0.5f;
    // The brake locks the back wheels' spin, while the front ones keep rolling.
    if (front || brake == 0)
    {
        // The angle grows by distance over half the radius value: 0.2 travelled with wheelRadius
        // 0.8 adds 0.5 radians. A zero radius adds nothing instead of dividing by zero.
        if (contact[w] != 0)
            spin[w] += half != 0.0f ? step * contactSpeed[w] / half : 0.0f;
        else
            spin[w] -= step * throttleForce;
    }
    // The limit is a squared speed, so dust needs a speed of about 8.9.
    if (contact[w] != 0 && plat::Vec3LengthSq(bodyVelocity) > 80.0f && cfg::dust != 0 &&
        slideAmount > 0.0f)
        ThrowDust(i, bodyVelocity);
    PlaceWheelPart(i);
}

void CPCar::ThrowDust(int32_t i, const Vector3&)
{
    const size_t w = static_cast<size_t>(i);
    const Vector3 p = contactPoint[w] + Vector3{0.0f, 0.0f, 0.25f};
    const float size = 0.4f + 0.2f * RandomFraction();
    if (CPEffectBudget::Left() > 0)
    {
        const float k = soundFlag != 0 ? 1.0f : 5.0f;
        const float spacing = (1.0f + RandomFraction()) * 0.5f * k * size * size;
        // Both sides are squared distances. With size 0.5, a draw of 0.5 and soundFlag set, the
        // spacing is 0.1875, or 0.43 travelled. The budget is asked last, so dust too close to the
        // previous puff costs nothing.
        if (spacing <= plat::Vec3LengthSq(lastDust[w] - p) && CPEffectBudget::Take(1) == 1)
        {
            CPEmitterDesc dust;
            dust.name = "pil_";
            dust.position = p;
            dust.velocity = {0.0f, 0.0f, 0.5f};
            dust.param1 = size;
            dust.param2 = 0.5f;
            dust.param3 = 1;
            dust.flag1 = 1;
            dust.flag2 = 0;
            EmitEffect(dust);
            // Moves only when dust was thrown, so short steps add up until the spacing is reached.
            lastDust[w] = p;
        }
    }
    if (soundFlag != 0)
        if (CNSound* skid = SoundOf(skidSound); skid && !skid->IsPlaying())
            skid->Play(0, 0);
}

void CPCar::PlaceWheelPart(int32_t i)
{
    const size_t w = static_cast<size_t>(i);
    // Rewritten for each wheel, with or without a part to place.
    wheelPoint = {restPosition[w].x, restPosition[w].y, suspensionOffset[w] + sensorHeight};
    CPGameObject* part = wheelParts[w];
    if (part == nullptr)
        return;
    part->SetRotationAndPosition(WheelRotation(spin[w], IsFrontWheel(i) ? -steering : 0.0f),
                                 wheelPoint);
}

void CPCar::FrameUpdate()
{
    if (nitroRequest > 0.0f)
    {
        nitroTank = std::max(0.0f, nitroTank - 25.0f * FrameStep);
        // An empty tank also cancels the request, which ends the nitro force from the next step
        // on. A tank of 100 lasts 4 seconds.
        if (nitroTank == 0.0f)
            nitroRequest = 0.0f;
    }
    GlowGlass();
    if (soundFlag != 0)
        if (CNSound* engine = SoundOf(engineSound))
        {
            if (!engine->IsPlaying())
                engine->Play(0, 1);
            // The target pitch is 0.5 at rest, 1.5 at speed 20 and 3 from speed 50 on. The pitch
            // closes a part of the gap each frame, a tenth at a FrameStep of 0.02.
            const float target = std::min(0.05f * speed + 0.5f, 3.0f);
            enginePitch += (target - enginePitch) * FrameStep * 5.0f;
            engine->SetFrequencyScale(enginePitch);
        }
    lastFrameSerial = FrameSerial;
}

void CPCar::GlowGlass()
{
    // The draw comes first, glass or not: the random sequence does not hang on the car's parts.
    const float h = RandomUnit();
    CPGameObject* glass =
        owner ? dynamic_cast<CPGameObject*>(owner->FindPart("glass").Get()) : nullptr;
    if (glass == nullptr)
        return;
    // The value for an empty tank; the branches below replace it while nitro burns or is merely in
    // store. The request multiplies it at the end, so with no request the sprites get -0.09
    // whatever the glow.
    float glow = 0.364f + 0.364f * h;
    if (nitroTank > 0.0f && nitroRequest > 0.0f)
        glow = (1.0f + h * nitroTank * 0.01f) * 0.455f;
    else if (nitroTank > 0.0f)
        glow = nitroTank * 0.01f * 0.728f;
    for (const CPRef& child : glass->GetChildren())
        if (auto* object = dynamic_cast<CPGameObject*>(child.Get()))
            if (auto* sprite = dynamic_cast<CPSprite*>(object->GetDrawable().Get()))
                sprite->SetDirection({0.0f, 0.0f, 0.0f}, -(glow * nitroRequest) - 0.09f);
}
