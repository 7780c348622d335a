#pragma once

#include "interface/PInterface.h"

#include <cstdint>
#include <string>
#include <vector>

// One line of a flare file, with the sizes already scaled to the screen.
struct CPFlareRecord
{
    std::string texture;
    int32_t positionFactor = 0; // 0 at the light, 50 at the screen centre, 100 mirrored
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    uint32_t colour = 0; // ARGB; the alpha byte is the flare's opacity each frame
    int32_t width = 0;
    int32_t height = 0;
    int32_t halfWidth = 0;
    int32_t halfHeight = 0;
    int32_t u = 0;
    int32_t v = 0;
};

// The flares of a bright light (a level's sun): one textured rectangle per line of the flare
// file "Data\Interface\<name>.int", laid along the line from the light through the screen
// centre and fading in while the light is visible, out while it is hidden.
class CPLensFlare : public CPInterface
{
  public:
    // Opacity gained or lost per millisecond of the clock.
    static constexpr float kFadeRate = 0.05f;

    CPLensFlare();

    // Reads the flare file (tab-separated: texture, position factor, x scale, y scale,
    // colour, texel width, height, x, y) and makes one window per line, named "0", "1"...
    void Load(const std::string& flareName, int32_t layer) override;
    // Steps the opacity by the time since the previous call, places the flares, rebuilds the
    // quads and hands the overlay to the render list.
    void Render() override;

    void SetVisible(bool flag) { shown = flag; }
    void SetScreenPosition(int32_t x, int32_t y);
    bool IsVisible() const { return shown; }
    int32_t GetScreenX() const { return lightX; }
    int32_t GetScreenY() const { return lightY; }

    static std::string FilePath(const std::string& flareName);

    const std::vector<CPFlareRecord>& GetFlares() const { return flares; }
    float GetAlpha() const { return alpha; }

  private:
    void ReadRecords(const std::string& flareName);
    void MakeWindows();
    void StepAlpha();
    void PlaceFlares();

    std::vector<CPFlareRecord> flares;
    bool shown = false;
    // The light sits in the screen's corner until the level first places it.
    int32_t lightX = 0;
    int32_t lightY = 0;
    float alpha = 0.0f;
    // The clock at the previous opacity step; none before the first.
    bool clockStarted = false;
    uint32_t lastTick = 0;
};
