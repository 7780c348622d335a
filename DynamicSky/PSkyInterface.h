#pragma once

#include <memory>
#include <string>

// The level's dynamic sky as the render manager and the race see it. By itself it is the
// empty sky (no dome, layers, clouds or weather): it keeps the name of the skyscape it was
// given and does nothing each frame. The driver installs the full sky's factory (CPSky), so
// that the render manager builds that one instead.
class IPSky
{
  public:
    IPSky() = default;
    virtual ~IPSky() = default;
    IPSky(const IPSky&) = delete;
    IPSky& operator=(const IPSky&) = delete;

    // The skyscape file name ("skyscape%d.txt"); the caller examines no result.
    virtual void Load(const std::string& fileName) { skyscapeName = fileName; }
    // The whole frame's sky work, with the frame step in seconds.
    virtual void Update(float /*frameStep*/) {}

    const std::string& GetSkyscapeName() const { return skyscapeName; }

  private:
    std::string skyscapeName;
};

// The sun's position in world space, written by the sky's frame update and read by the race's
// lens-flare step.
inline float SunPosition[3] = {0.0f, 0.0f, 0.0f};

using SkyFactory = std::unique_ptr<IPSky> (*)();

inline SkyFactory& SkyFactorySlot()
{
    static SkyFactory factory = nullptr;
    return factory;
}

inline void SetSkyFactory(SkyFactory factory)
{
    SkyFactorySlot() = factory;
}

// A new sky ready for Load: the installed module's, or the empty one while none is installed.
inline std::unique_ptr<IPSky> CreateSky()
{
    const SkyFactory factory = SkyFactorySlot();
    return factory ? factory() : std::make_unique<IPSky>();
}
