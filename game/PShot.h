#pragma once

#include "core/PGameObject.h"
#include "core/PPoolObject.h"
#include "platform/gfx/math/Vector.h"

#include <string>
#include <vector>

class CPRenderObject;

// A scene object that stands for a ray fired from a point in a direction: it keeps the ray,
// turns its visual along it and plays its sound at the ray's start. The object pool recycles
// shots through ClonePooled and SetRay.
class CPShot : public CPGameObject, public IPPoolObject
{
  public:
    explicit CPShot(const std::string& parameterText);
    ~CPShot() override;

    CPRef ClonePooled() const override = 0;
    // Whether the shot still flies.
    virtual bool IsAlive() = 0;
    const std::string& GetParameterText() const { return parameterText; }
    // Takes the sound from the list's last item, "name" or "name,2d"; "none" keeps the sound
    // there is. Always true.
    virtual bool SetParams(const std::vector<std::string>& list);
    // Stores the ray, turns the shot's local -y onto the direction and restarts its sound at
    // the start. The owner is let go; the owner's speed is not read.
    void SetRay(const plat::Vector3& start, const plat::Vector3& direction, float length,
                CPRef owner, float ownerSpeed) override;

    const plat::Vector3& GetStart() const { return start; }
    const plat::Vector3& GetDirection() const { return direction; }
    float GetLength() const { return length; }
    CPRef GetSound() const { return sound; }
    bool IsFlatSound() const { return flatSound; }
    CPRenderObject* GetVisual() const { return visual; }

  protected:
    plat::Vector3 start;
    // As given, not normalised: a shot moves by its direction times its step.
    plat::Vector3 direction;

  private:
    std::string parameterText;
    CPRef sound;
    std::string soundName;
    float length = -1.0f;
    bool flatSound = false;
    CPRenderObject* visual = nullptr; // the shot's drawable until a subclass replaces it
};
