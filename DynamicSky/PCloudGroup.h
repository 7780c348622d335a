#pragma once

#include "DynamicSky/PCloud.h"

#include <memory>
#include <string>
#include <vector>

// Clouds placed around a group position and shown or hidden together by the weather.
class CPCloudGroup
{
  public:
    struct Entry
    {
        std::unique_ptr<CPCloud> cloud;
        float value = 0.0f;
    };

    CPCloudGroup() = default;
    virtual ~CPCloudGroup() = default;
    CPCloudGroup(const CPCloudGroup&) = delete;
    CPCloudGroup& operator=(const CPCloudGroup&) = delete;

    // Reads "Data\Clouds\" + name and loads its clouds; an unreadable file loads nothing.
    void Load(const std::string& name);
    // Starts the clouds fading in or out; `instant` puts them at the end of the fade at once.
    void SetVisible(bool show, bool instant);
    // Puts every cloud at its offset from the group position.
    void PlaceClouds();

    std::vector<Entry> clouds;
    std::vector<CPCloud*> cloudList;
    plat::Vector3 position;
    float firstValue = 0.0f;
    int32_t secondValue = 0;
    plat::Vector3 vectorValue;
    float thirdValue = 0.0f;
    bool visible = false;
    bool hidden = false;
};
