#include "Render/PVertexMovingTex.h"

#include "Render/PVertexCopy.h"
#include "platform/random/Random.h"

#include <cmath>

namespace
{
// Into 0 .. 1 as stepping by whole units would bring it, in one step: a fast scroll would
// otherwise take millions of steps, or never end once the offset is too large for a step
// of 1 to change it.
float Wrap(float offset)
{
    if (offset > 1.0f)
        return offset - (std::ceil(offset) - 1.0f);
    if (offset < 0.0f)
        return offset + std::ceil(-offset);
    return offset;
}
} // namespace

CPVertexMovingTex::CPVertexMovingTex(float speedU, float speedV) : speedU(speedU), speedV(speedV)
{
    const float r = float(plat::Random());
    offsetU = r * speedU;
    offsetV = r * speedV;
}

void CPVertexMovingTex::Update(float dt)
{
    offsetU = Wrap(offsetU + dt * speedU);
    offsetV = Wrap(offsetV + dt * speedV);
}

void CPVertexMovingTex::Apply(CPVertex* destination, const CPVertex* source, int32_t count)
{
    Update(FrameStep);
    CopyVertices(destination, source, count);
    for (int32_t i = 0; i < count; ++i)
    {
        destination[i].uv0.x += offsetU;
        destination[i].uv0.y += offsetV;
    }
}

std::unique_ptr<IPVertexEffect> CPVertexMovingTex::Clone() const
{
    return std::make_unique<CPVertexMovingTex>(*this);
}
