#pragma once

#include "DynamicSky/PCloudGroup.h"
#include "DynamicSky/PSkyInterface.h"
#include "DynamicSky/PSkyKeyframe.h"
#include "DynamicSky/PSkyLayer.h"
#include "DynamicSky/PVolumeClouds.h"
#include "DynamicSky/PWeatherList.h"
#include "DynamicSky/VertexObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CPSkyTextReader;

// The dome's shape and how its rows take the ring colours.
struct CPSkyDome
{
    float radius = 0.0f;
    int32_t segments = 0;
    float heightFactor = 0.0f;
    plat::Vector3 centre;
    int32_t ringCount = 0;
    int32_t rowsPerRingStep = 0;
};

// Where the day cycle stands.
struct CPSkyDay
{
    std::vector<CPSkyKeyframe> keyframes;
    CPSkyKeyframe rate; // per-second change of every value toward the next keyframe
    CPSkyKeyframe current;
    CPSkyKeyframe overcast; // the greys an overcast weather draws the current values toward
    int32_t keyframe = 0;
    float timeInKeyframe = 0.0f;
    float timeSpeed = 4.0f; // the weather clock's speed against the day cycle
};

// Where the weather stands.
struct CPSkyWeather
{
    CPWeatherRecord current;
    int32_t index = 0;
    float clock = 0.0f;      // weather-clock time since the last change
    float nextChange = 0.0f; // the clock's value at the next change
    float blend = 0.0f;      // 0 up to the fade time: how far the weather has taken hold
    bool fadingIn = true;
};

// The level's sky: a dome coloured by a cycle of keyframes, orbiting layers (the first is the
// sun), cloud groups and the weather that shows them, all read from a skyscape file. Each
// frame it sets the fog and ambient colours, draws the dome, applies the frame's lights with
// the sun's, draws the layers and clears the depth buffer for the scene.
class CPSky : public CVertexObject, public IPSky
{
  public:
    static constexpr int32_t kMaxSegments = 200; // the largest dome the buffers hold

    CPSky();
    ~CPSky() override;

    static std::unique_ptr<IPSky> Create();

    void Load(const std::string& fileName) override;
    void Update(float frameStep) override;

    // Builds and uploads the dome; a segment count above 200 is cut to 200.
    void BuildDome(float radius, int32_t segments, const plat::Vector3& centre, float heightFactor);
    // Starts the current keyframe: current values and rates toward the next keyframe.
    void ApplyKeyframe();
    // Starts the weather that has just become current.
    void ApplyWeather();

    const CPSkyDome& GetDome() const { return dome; }
    const CPSkyDay& GetDay() const { return day; }
    const CPSkyWeather& GetWeather() const { return weather; }
    const CPWeatherList& GetWeatherList() const { return weatherList; }
    const std::vector<std::unique_ptr<CPSkyLayer>>& GetLayers() const { return layers; }
    const std::map<std::string, std::unique_ptr<CPCloudGroup>>& GetGroups() const { return groups; }
    const std::vector<CPCloudGroup*>& GetShownGroups() const { return shownGroups; }
    const plat::Light& GetSunLight() const { return sunLight; }

  private:
    void ReadHeader(CPSkyTextReader& file, int32_t& layerCount, int32_t& groupCount,
                    std::string layerEffects[2], std::string& weatherFile);
    void ReadKeyframe(CPSkyTextReader& file, CPSkyKeyframe& keyframe, int32_t layerCount);
    void ReadLayer(CPSkyTextReader& file, const std::string layerEffects[2]);
    void StartFirstWeather();
    CPCloudGroup* FindGroup(const std::string& name) const;
    float BlendFactor() const;
    void StepColours(float dt);
    void ColourDome(bool overcast, float b);
    void DrawLayers(float dt, bool overcast, float b);
    void SetSunLight(const plat::Vector3& direction, const plat::Vector3& colour);
    void ChangeKeyframe();
    void ChangeWeather();

    CPSkyDome dome;
    CPSkyDay day;
    std::vector<std::unique_ptr<CPSkyLayer>> layers;
    std::map<std::string, std::unique_ptr<CPCloudGroup>> groups;
    CPWeatherList weatherList;
    CPSkyWeather weather;
    std::vector<CPCloudGroup*> shownGroups;
    CPVolumeClouds volumeClouds;
    // The sun light while no level runs; a running level's own record takes its place.
    plat::Light sunLight;
};
