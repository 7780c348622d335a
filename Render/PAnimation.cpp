/*
 * Reads a vertex-animation clip from a file block into whole frames, or steps over such a block,
 * and keeps the clip filed by name while it lives. The constructor files the clip in the global
 * cache, if there is one, and the destructor takes it off the cache it then points to. Load and
 * SkipBlock walk the same layout, so a change to one needs the same change in the other.
 */
#include "Render/PAnimation.h"

#include "Render/PAnimationCache.h"
#include "Render/PMeshData.h"
#include "core/PFileReader.h"
#include "core/PPointBounds.h"

#include <cmath>

namespace
{
// The smallest frame: a vertex count and an index count.
constexpr int32_t kMinFrameBytes = 8;
} // namespace

CPAnimation::CPAnimation(const std::string& clipName) : filedIn(GetAnimationCache()), name(clipName)
{
    if (filedIn)
        filedIn->File(name, this);
}

CPAnimation::~CPAnimation()
{
    if (filedIn)
        filedIn->Unfile(name, this);
}

bool CPAnimation::Load(CPFileReader& reader, uint32_t vertexColour)
{
    frames.clear();
    frameCount = 0;
    duration = 0.0f;
    box = CPBoundingBox();

    const int32_t count = reader.ReadInt();
    const float time = reader.ReadFloat();
    if (reader.ReadPastEnd() || !meshdata::Fits(reader, count, kMinFrameBytes))
    {
        reader.SetCursor(reader.GetLength());
        return false;
    }

    // Frames are read into a local list and moved over only once all of them succeeded, so a
    // failure midway leaves the clip empty and unplayable.
    std::vector<Frame> read(static_cast<size_t>(count));
    CPPointBounds bounds;
    for (int32_t k = 0; k < count; ++k)
    {
        Frame& frame = read[static_cast<size_t>(k)];
        frame.frameNumber = k;
        if (!meshdata::ReadVertices(reader, frame.vertices, vertexColour) ||
            !meshdata::ReadIndices(reader, frame.indices))
            return false;
        for (const CPVertex& v : frame.vertices)
            bounds.Add(v.position);
    }

    frames = std::move(read);
    frameCount = count;
    // A stored time of 80 gives 80 / 2400 = 1/30 s per frame, so 30 frames last one second.
    frameTime = time * kFrameTimeUnit;
    duration = frameTime * static_cast<float>(count);
    box = bounds.ToBox();
    return true;
}

bool CPAnimation::SkipBlock(CPFileReader& reader)
{
    const int32_t count = reader.ReadInt();
    reader.ReadFloat();
    if (reader.ReadPastEnd() || !meshdata::Fits(reader, count, kMinFrameBytes))
        return meshdata::Skip(reader, -1);
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t vertices = reader.ReadInt();
        if (!meshdata::Fits(reader, vertices, meshdata::kVertexBytes) ||
            !meshdata::Skip(reader, int64_t{vertices} * meshdata::kVertexBytes))
            return meshdata::Skip(reader, -1);
        const int32_t indices = reader.ReadInt();
        // The product is taken in 64 bits because a corrupt count times 2 could overflow 32.
        if (reader.ReadPastEnd() || !meshdata::Skip(reader, int64_t{indices} * 2))
            return meshdata::Skip(reader, -1);
    }
    return true;
}

bool CPAnimation::IsPlayable() const
{
    return frameCount > 0 && !frames.empty() && std::isfinite(duration) && duration > 0.0f &&
           frameTime > 0.0f;
}
