// Arbitrary text as a car's XML description, read as a car being set up reads it: the wheel
// geometry, the driving parameters and the parameter events sent to the car's script. The car
// must come out with a wheel count it can hold, each wheel on its own part or on none, and
// every number within what the car step can hold.
#include "core/PCommandDispatcher.h"
#include "core/PGameObject.h"
#include "fuzz/FuzzCheck.h"
#include "game/PCar.h"
#include "game/PCarNumbers.h"

#include <tinyxml.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPCommandDispatcher dispatcher;
    SetCommandDispatcher(&dispatcher);
    {
        CPGameObject owner("jeep");
        for (const char* name : {"w0", "w1", "w2", "w3", "stoplights", "backlights2"})
            owner.AddChild(new CPGameObject(name));
        owner.GetDescription().Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);

        CPCar car(&owner);
        car.Init(1);
        FuzzCheck(car.wheelCount >= 0 && car.wheelCount <= CPCar::kMaxWheels);
        FuzzCheck(!(car.fixedMin && car.fixedMax));
        // Every number the description gave is one the car step can hold.
        for (const float value :
             {car.sensorOffset, car.sensorHeight, car.sensorLength, car.wheelRadius,
              car.frontMinRadius, car.backMinRadius, car.wheelWidth})
            FuzzCheck(std::fabs(value) <= kCarLengthLimit);
        for (const float value : {car.slide, car.yaw, car.pitch})
            FuzzCheck(std::fabs(value) <= kCarFactorLimit);
        for (const float value :
             {car.frontSpring, car.backSpring, car.damping, car.maxFrontSpeed, car.maxRearSpeed,
              car.frontFriction, car.backFriction, car.frontAcceleration, car.backAcceleration,
              car.brakeForce})
            FuzzCheck(std::fabs(value) <= kCarValueLimit);
        for (int32_t i = 0; i < CPCar::kMaxWheels; ++i)
        {
            CPGameObject* wheel = car.wheelParts[static_cast<size_t>(i)];
            const std::string name = "w" + std::to_string(i);
            FuzzCheck(wheel == nullptr || (i < car.wheelCount && wheel->GetName() == name &&
                                           wheel->GetParentPointer() == &owner));
        }
        std::vector<CPGameObject*> parts;
        for (const CPRef& part : owner.GetChildren())
            parts.push_back(part.As<CPGameObject>());
        for (CPGameObject* part : parts)
            delete part;
    }
    SetCommandDispatcher(nullptr);
    return 0;
}
