/*
 * Lowers a clamped alpha by the rate each step and writes it, with white, into each copied vertex.
 */
#include "Render/PVertexFade.h"

#include "Render/PVertexCopy.h"

#include <algorithm>

void CPVertexFade::Update(float dt)
{
    // A negative rate fades in, up to opaque.
    alpha = std::clamp(alpha - dt * rate, 0.0f, 255.0f);
}

void CPVertexFade::Apply(CPVertex* destination, const CPVertex* source, int32_t count)
{
    Update(FrameStep);
    CopyVertices(destination, source, count);
    // Alpha is cut to a whole number: 127.5 gives 127, so the colour is 0x7FFFFFFF.
    const uint32_t diffuse = uint32_t(alpha) << 24 | 0xFFFFFF;
    for (int32_t i = 0; i < count; ++i)
        destination[i].diffuse = diffuse;
}

std::unique_ptr<IPVertexEffect> CPVertexFade::Clone() const
{
    return std::make_unique<CPVertexFade>(*this);
}
