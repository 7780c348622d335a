#pragma once

#include "game/PShot.h"

#include <cstdint>
#include <string>
#include <vector>

// The lightning strike: a textured beam that grows from its start along its direction,
// faces the camera, and ends once it has travelled more than 20 units (speed times time,
// whatever its reach) or when it hits a car, which it reports after spawning its hit effect
// there.
class CPLightning : public CPShot
{
  public:
    // What Update answers.
    static constexpr int32_t kExpired = -1;
    static constexpr int32_t kHitCar = 0;
    static constexpr int32_t kFlying = 1;
    // How far a strike travels before it expires.
    static constexpr float kTravelLimit = 20.0f;

    explicit CPLightning(const std::string& parameterText);
    ~CPLightning() override;

    // A strike cannot be copied for the object pool.
    CPRef ClonePooled() const override { return CPRef(); }
    // Advances the strike by one frame (Update, the car it may hit left out) and answers
    // whether it still flies.
    bool IsAlive() override;
    // Reads the configuration list (missing items count as empty), builds the beam and
    // takes the sound from the last item. Always true.
    bool Init(const std::vector<std::string>& list);
    // A new flight from the start point; a length of 0 or more becomes the reach, which
    // nothing reads further.
    void Start(const plat::Vector3& from, const plat::Vector3& along, float length, CPRef owner);
    // Advances the strike by one frame step: kExpired, kHitCar (the car in `hitCar`) or
    // kFlying. Nothing is remembered of a hit: each call traces again, and a car still in
    // the way is hit, and its effect spawned, again. Without a level nothing moves and the
    // strike has expired.
    int32_t Update(CPRef& hitCar);

    float speed = 0.0f;
    float reach = 0.0f;
    float travelled = 0.0f;
    std::string hitEffectName;
    std::string textureName;
    std::string effectName;
    bool friendly = true;
    int32_t materialType = 0;
    plat::Vector3 origin;
    float width = 0.0f;
    CPRenderObject* beam = nullptr; // the strike's drawable, deleted with it

  private:
    void StretchBeam();
};
