#pragma once

#include "Render/PVertex.h"
#include "core/PObject.h"

#include <cstdint>

// The drawable content of a game object as the render list sees it: how much geometry it
// hands to a frame, the geometry itself, and the material its batch is drawn with.
class IPRenderable : public IPObject
{
  public:
    // What a fill is for: the frame's batches, or the static render list's one-time copy of
    // static level geometry (which static parts answer with their world-space vertices).
    static constexpr int32_t kFillFrame = 1;
    static constexpr int32_t kFillStaticCopy = 2;

    virtual bool IsStatic() const = 0;
    virtual void SetStatic(bool value) = 0;
    virtual int32_t GetVertexCount() const = 0;
    virtual int32_t GetIndexCount() const = 0;
    // Writes at most GetVertexCount() vertices and GetIndexCount() indices, each index
    // raised by `baseIndex`.
    virtual void FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                              int32_t flag) = 0;
    // The raw indices (no base) and their first and last values.
    virtual void CopyIndices(uint16_t* indices, int32_t unused, uint16_t& first,
                             uint16_t& last) = 0;
    // A counted CPMaterial, or null.
    virtual CPRef GetMaterial() const = 0;
};
