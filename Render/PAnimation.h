#pragma once

#include "Render/PVertex.h"
#include "core/PBoundingBox.h"
#include "core/PObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CPAnimationCache;
class CPFileReader;

// One named vertex-animation clip: every frame a whole vertex list with its own
// indices, shown for a fixed frame time. Clips are shared by name through the
// animation cache, where each one files itself while it lives.
class CPAnimation : public IPObject
{
  public:
    struct Frame
    {
        std::vector<CPVertex> vertices;
        std::vector<uint16_t> indices;
        int32_t frameNumber = 0;
    };

    // The frame time in the file counts 1/2400 s.
    static constexpr float kFrameTimeUnit = 1.0f / 2400.0f;

    explicit CPAnimation(const std::string& name);
    ~CPAnimation() override;

    int32_t GetByteSize() const override { return 484; }
    std::string GetTypeName() const override { return "CPAnimation"; }

    // Reads one clip block at the cursor and moves past it. Counts that run past the
    // data fail the read; the clip then holds no frames.
    bool Load(CPFileReader& reader, uint32_t vertexColour);
    // Moves the cursor past one clip block without keeping it; false when it is corrupt.
    static bool SkipBlock(CPFileReader& reader);

    // Only a clip with frames and a positive, finite duration can be played.
    bool IsPlayable() const;

    const std::string& GetName() const { return name; }
    float GetDuration() const { return duration; }
    int32_t GetFrameCount() const { return frameCount; }
    float GetFrameTime() const { return frameTime; }
    const std::vector<Frame>& GetFrames() const { return frames; }
    const CPBoundingBox& GetBox() const { return box; }

  private:
    friend class CPAnimationCache;

    CPAnimationCache* filedIn = nullptr; // back link, cleared by a cache that ends first
    std::string name;
    float duration = 0.0f;
    int32_t frameCount = 0;
    float frameTime = 0.0f;
    std::vector<Frame> frames;
    CPBoundingBox box;
};
