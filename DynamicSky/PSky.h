#pragma once

#include <memory>
#include <string>

// What the render manager needs of a level's dynamic sky: load it from its skyscape file
// once, then update it once a frame. The sky module supplies the implementation by
// installing a factory; until one is installed there is no sky and the render manager
// runs without one.
class IPSkyscape
{
  public:
    virtual ~IPSkyscape() = default;
    // The skyscape file name ("skyscape%d.txt"); the caller examines no result.
    virtual void Load(const std::string& fileName) = 0;
    // The whole frame's sky work, with the frame step in seconds.
    virtual void Update(float frameStep) = 0;
};

using SkyscapeFactory = std::unique_ptr<IPSkyscape> (*)();

inline SkyscapeFactory& SkyscapeFactorySlot()
{
    static SkyscapeFactory factory = nullptr;
    return factory;
}

inline void SetSkyscapeFactory(SkyscapeFactory factory)
{
    SkyscapeFactorySlot() = factory;
}

// A new, empty sky, or null while no sky module is installed.
inline std::unique_ptr<IPSkyscape> CreateSkyscape()
{
    SkyscapeFactory factory = SkyscapeFactorySlot();
    return factory ? factory() : nullptr;
}
