/*
 * Builds a race car's physical setup from its XML description and turns driver input into values
 * kept in fields for the physics step. Init comes first: it reads the parameters, since the wheel
 * count and sensor geometry decide which parts are looked up and where the sensors go, and then
 * registers the car as a controller of its rigid body. Numbers pass through a chain of small
 * readers that leave a member as it was when an attribute is missing or refused. SetInput and
 * SetStopLights set forces, steering and light parts, and the destructor stops and unloads the
 * sounds.
 */
#include "game/PCar.h"

#include "Sound/NSound.h"
#include "Sound/PSoundLoader.h"
#include "Sound/PSoundManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PExactCast.h"
#include "core/PGameObject.h"
#include "core/PStringUtil.h"
#include "game/PCarNumbers.h"
#include "game/PPhysicData.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// The element reached from the document by the first child of each name, or null.
TiXmlElement* Element(TiXmlDocument& document, std::initializer_list<const char*> path)
{
    // The search does not backtrack: if the first "physics" has no "params", a second "physics"
    // beside it is not tried.
    TiXmlNode* node = &document;
    for (const char* name : path)
    {
        node = node ? node->FirstChildElement(name) : nullptr;
        if (node == nullptr)
            return nullptr;
    }
    return node->ToElement();
}

// A number attribute; false (and the value untouched) when it is missing or not a number.
bool ReadNumber(const TiXmlElement* element, const char* name, double& value)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (text == nullptr)
        return false;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    while (*text == ' ' || *text == '\t')
        ++text;
    const char* end = text + std::strlen(text);
    if (*text == '+')
        ++text;
    double parsed = 0.0;
    // Parsing does not depend on the locale and stops at the first character that does not fit, so
    // "12.5m" reads as 12.5. A number too large for a double is an error and leaves value alone.
    const auto result = std::from_chars(text, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

// A number attribute within [-limit, limit]; one past it is refused and reported, and
// counts as missing.
bool ReadBoundedNumber(const TiXmlElement* element, const char* name, double limit,
                       double& value)
{
    double parsed = 0.0;
    // ReadNumber must come first: it fails on a null element, which makes the dereference in the
    // second test valid.
    if (!ReadNumber(element, name, parsed) || !CarNumberWithin(*element, name, parsed, limit))
        return false;
    value = parsed;
    return true;
}

void ReadFloat(const TiXmlElement* element, const char* name, double limit, float& member)
{
    // The limit is checked on the double, before narrowing to float. On failure the member keeps
    // its present value, which is how the defaults in the class survive an incomplete description.
    double value = 0.0;
    if (ReadBoundedNumber(element, name, limit, value))
        member = static_cast<float>(value);
}

double NumberOr0(const TiXmlElement* element, const char* name)
{
    double value = 0.0;
    ReadBoundedNumber(element, name, kCarValueLimit, value);
    return value;
}

CPGameObject* Part(CPGameObject* owner, const char* name)
{
    // A null owner or a part of another type gives null; Show and AddWheelSensors both accept
    // that.
    return owner ? dynamic_cast<CPGameObject*>(owner->GetPart(name).Get()) : nullptr;
}

void Show(CPGameObject* part, bool visible)
{
    if (part)
        part->SetVisible(visible);
}

void StopSound(const CPRef& sound)
{
    if (auto* playing = dynamic_cast<CNSound*>(sound.Get()))
        playing->Stop();
}

// Lets go of a sound made for this car; nothing may point at it afterwards.
void UnloadSound(CPRef& sound)
{
    // The address is taken before the reference is cleared, because the loader needs it to find
    // the sound and the car must have let go by then.
    const IPObject* made = sound.Get();
    sound = nullptr;
    if (CPSoundManager* sounds = GetSoundManager())
        if (CPSoundLoader* loader = sounds->GetLoader())
            loader->Unload(made);
}
} // namespace

CPCar::CPCar(CPGameObject* carOwner) : owner(carOwner) {}

CPCar::~CPCar()
{
    for (CPRef* sound : {&engineSound, &skidSound, &nitroSound})
    {
        // Stopping has to come before unloading, which empties the reference that StopSound works
        // through.
        StopSound(*sound);
        UnloadSound(*sound);
    }
}

CPPhysicData* CPCar::GetPhysicData() const
{
    // Looked up on every call instead of being stored, so callers must test the result for null
    // each time.
    return owner ? ExactFirstCast<CPPhysicData>(owner->GetPhysicData().Get()) : nullptr;
}

void CPCar::Init(uint8_t sound)
{
    brakeHold = 0;
    LoadParams(sound);
    // wheelCount is a public field that the description may leave untouched, so it is bounded
    // again here before it indexes the arrays of kMaxWheels entries.
    wheelCount = std::clamp(wheelCount, 0, kMaxWheels);
    // Parts are named "w0", "w1" and so on. They must be found before AddWheelSensors, which
    // places each sensor by its part.
    for (int32_t i = 0; i < wheelCount; ++i)
        wheelParts[static_cast<size_t>(i)] = Part(owner, ("w" + std::to_string(i)).c_str());
    AddWheelSensors();
    if (CPPhysicData* data = GetPhysicData(); data && data->rigidBody)
    {
        // By now the sensors and their rest values are filled in, so the controller's first step
        // finds them ready.
        data->rigidBody->AddController(this, 0);
        data->SetupBody();
    }
    TakeLights();
}

void CPCar::AddWheelSensors()
{
    CPPhysicData* data = GetPhysicData();
    for (int32_t i = 0; i < wheelCount; ++i)
    {
        const size_t w = static_cast<size_t>(i);
        CPGameObject* part = wheelParts[w];
        // A wheel without its part has no place for its sensor: it stays off the ground.
        if (part == nullptr || data == nullptr || data->rigidBody == nullptr)
            continue;
        sensors[w] = data->rigidBody->AddSensor();
        if (sensors[w] == nullptr)
            continue;
        const plat::Vector3& at = part->GetPosition();
        // Even wheels shift their sensor toward smaller x and odd ones toward larger x. With an
        // offset of 0.2, wheel 0 at x = 1 is sensed at 0.8 and wheel 1 at x = -1 is sensed at
        // -0.8.
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        const plat::Vector3 start{at.x - side * sensorOffset, at.y, sensorHeight};
        sensors[w]->SetLineSensor(start, {0.0f, 0.0f, -sensorLength});
        // The rest position keeps the part's own x, without the sensor's sideways shift.
        restPosition[w] = {at.x, at.y, sensorHeight};
        lastDust[w] = {start.x, start.y, 0.0f};
        // With the default radius 0.5 and sensor length 1.5 this is -1: a wheel whose bottom is at
        // the sensor line's far end has its centre 1 below sensorHeight.
        suspensionOffset[w] = wheelRadius - sensorLength;
    }
}

void CPCar::TakeLights()
{
    // Each lamp is a pair of parts of which one is shown at a time. The first of each pair is
    // shown here, matching the initial brake of 0; SetStopLights acts only on a change and would
    // not correct a mismatch.
    stopLights = Part(owner, "stoplights");
    stopLights2 = Part(owner, "stoplights2");
    backLights = Part(owner, "backlights");
    backLights2 = Part(owner, "backlights2");
    Show(stopLights, true);
    Show(backLights, true);
    Show(stopLights2, false);
    Show(backLights2, false);
}

void CPCar::LoadParams(uint8_t sound)
{
    if (owner == nullptr)
        return;
    TiXmlDocument& description = owner->GetDescription();
    ReadWheelGeometry(description);
    // Only the exact text "true" switches debug on; other text leaves the flag as it is.
    if (const TiXmlElement* physics = Element(description, {"physics"}))
        if (const char* text = physics->Attribute("debug"))
            debug = std::strcmp(text, "true") == 0 ? 1 : debug;
    if (const TiXmlElement* wheels = Element(description, {"physics", "params", "wheels"}))
    {
        ReadFloat(wheels, "spring1", kCarValueLimit, frontSpring);
        ReadFloat(wheels, "spring2", kCarValueLimit, backSpring);
        ReadFloat(wheels, "damping", kCarValueLimit, damping);
    }
    if (const TiXmlElement* speedElement = Element(description, {"physics", "params", "speed"}))
    {
        ReadFloat(speedElement, "max_front_speed", kCarValueLimit, maxFrontSpeed);
        ReadFloat(speedElement, "max_rear_speed", kCarValueLimit, maxRearSpeed);
        // The sound argument decides nothing here except whether the parameter events are sent,
        // and they also need the angle attribute to be present.
        if (speedElement->Attribute("angle") && sound != 0)
            SendParamEvents(description);
    }
    ReadDriving(description);
}

void CPCar::ReadWheelGeometry(TiXmlDocument& description)
{
    const TiXmlElement* wheels = Element(description, {"physics", "geometry", "wheels"});
    if (wheels == nullptr)
        return;
    double count = 0.0;
    // A count that is not a number is no count: NaN has no whole number to become.
    if (ReadNumber(wheels, "count", count) && !std::isnan(count))
        wheelCount = static_cast<int32_t>(std::clamp(count, 0.0, double(kMaxWheels)));
    ReadFloat(wheels, "x", kCarLengthLimit, sensorOffset);
    ReadFloat(wheels, "y", kCarLengthLimit, sensorHeight);
    ReadFloat(wheels, "length", kCarLengthLimit, sensorLength);
    ReadFloat(wheels, "radius", kCarLengthLimit, wheelRadius);
    ReadFloat(wheels, "front_min_radius", kCarLengthLimit, frontMinRadius);
    ReadFloat(wheels, "back_min_radius", kCarLengthLimit, backMinRadius);
    ReadFloat(wheels, "width", kCarLengthLimit, wheelWidth);
    if (const char* text = wheels->Attribute("fixed"))
    {
        std::string mode = text;
        ToLower(mode);
        // At most one flag ends up set, and text other than "min" or "max" clears both. Without
        // the attribute neither changes.
        fixedMin = mode == "min" ? 1 : 0;
        fixedMax = mode == "max" ? 1 : 0;
    }
}

void CPCar::SendParamEvents(TiXmlDocument& description)
{
    // Elements may be null here. NumberOr0 answers 0 for them, so the comma-separated fields keep
    // their positions.
    const TiXmlElement* speedElement = Element(description, {"physics", "params", "speed"});
    const TiXmlElement* camera = Element(description, {"camera"});
    const TiXmlElement* acceleration = Element(description, {"physics", "params", "acceleration"});
    CPCommandDispatcher* dispatcher = GetCommandDispatcher();
    if (dispatcher == nullptr)
        return;
    // Values the description lacks go out as 0.
    dispatcher->SendByName("jeep", "set_car_params",
                           FormatFixed(NumberOr0(speedElement, "angle"), 2) + "," +
                               FormatFixed(NumberOr0(camera, "fov_div"), 2) + "," +
                               FormatFixed(NumberOr0(acceleration, "accel_front"), 2) + "," +
                               FormatFixed(NumberOr0(acceleration, "accel_back"), 2));
    dispatcher->SendByName("jeep", "set_car_params2",
                           FormatFixed(NumberOr0(acceleration, "speed_front"), 2) + "," +
                               FormatFixed(NumberOr0(acceleration, "speed_back"), 2));
}

void CPCar::ReadDriving(TiXmlDocument& description)
{
    if (const TiXmlElement* friction = Element(description, {"physics", "params", "friction"}))
    {
        ReadFloat(friction, "front", kCarValueLimit, frontFriction);
        ReadFloat(friction, "back", kCarValueLimit, backFriction);
        // Slide, yaw and pitch are checked against the factor limit, not the value limit used for
        // forces and speeds.
        ReadFloat(friction, "slide", kCarFactorLimit, slide);
    }
    if (const TiXmlElement* accel = Element(description, {"physics", "params", "acceleration"}))
    {
        ReadFloat(accel, "front", kCarValueLimit, frontAcceleration);
        ReadFloat(accel, "back", kCarValueLimit, backAcceleration);
        ReadFloat(accel, "brake", kCarValueLimit, brakeForce);
    }
    if (const TiXmlElement* inertion = Element(description, {"physics", "params", "inertion"}))
    {
        ReadFloat(inertion, "yaw", kCarFactorLimit, yaw);
        ReadFloat(inertion, "pitch", kCarFactorLimit, pitch);
    }
    if (const TiXmlElement* shadow = Element(description, {"render", "shadow"}))
        if (const char* name = shadow->Attribute("name"))
            shadowName = name;
}

void CPCar::LoadSounds()
{
    CPSoundManager* sounds = GetSoundManager();
    if (sounds == nullptr)
        return;
    // Init does not load sounds, so a car for which this is not called keeps its three references
    // empty.
    engineSound = sounds->LoadSound("main.wav", 0, true);
    skidSound = sounds->LoadSound("vizg.wav", 0, true);
    nitroSound = sounds->LoadSound("nitro.wav", 0, false);
}

void CPCar::SetInput(float throttle, float steer)
{
    const plat::Vector3 moving{velocity.x, velocity.y, velocity.z};
    // The car faces minus Y, so once the velocity is rotated into the body's frame a positive y
    // means it is rolling backwards.
    const float backwards = plat::physics::RotateVector(inverseTransform, moving).y;
    if (throttle < 0.0f)
    {
        throttleForce = throttle * backAcceleration;
        // Negative throttle while still rolling forward applies the force but leaves the lights
        // alone; they switch once the car really moves back.
        if (backwards > 0.0f)
        {
            Show(backLights, false);
            Show(backLights2, true);
        }
    }
    else
    {
        throttleForce = throttle * frontAcceleration;
        Show(backLights, true);
        Show(backLights2, false);
    }
    // Steering is limited to 0.7 either way, so -1 becomes -0.7. A NaN fails both comparisons
    // below and steers straight.
    const float magnitude = std::min(std::fabs(steer), 0.7f);
    steering = steer > 0.0f ? magnitude : (steer < 0.0f ? -magnitude : 0.0f);
}

void CPCar::SetStopLights(uint8_t on)
{
    // Parts are touched only when the state changes, so repeated calls with the same value cost
    // nothing. brake must therefore be updated after both tests.
    if (on != 0 && brake == 0)
    {
        Show(stopLights, false);
        Show(stopLights2, true);
    }
    else if (on == 0 && brake != 0)
    {
        Show(stopLights, true);
        Show(stopLights2, false);
    }
    brake = on;
}

void CPCar::ApplyImpulse(const plat::Vector3& point, const plat::Vector3& impulse)
{
    // The rigid body takes the impulse first and the point second, the reverse of this method's
    // own order.
    if (CPPhysicData* data = GetPhysicData(); data && data->rigidBody)
        data->rigidBody->ApplyImpulse(impulse, point);
}
