#include "Render/PVertexEnvironment.h"

#include "Render/PVertexCopy.h"

void CPVertexEnvironment::Apply(CPVertex* destination, const CPVertex* source, int32_t count)
{
    Update(FrameStep);
    CopyVertices(destination, source, count);
    for (int32_t i = 0; i < count; ++i)
    {
        CPVertex& vertex = destination[i];
        // Dividing by a scale of 0 would put infinite or undefined texture coordinates into
        // the batch: that part of the map is 0 instead.
        const float u = scale != 0.0f ? vertex.position.x / scale : 0.0f;
        const float v = scale != 0.0f ? vertex.position.y / scale : 0.0f;
        vertex.uv1.x = u + vertex.normal.x * 0.5f;
        vertex.uv1.y = v + vertex.normal.y * 0.5f;
    }
}

std::unique_ptr<IPVertexEffect> CPVertexEnvironment::Clone() const
{
    return std::make_unique<CPVertexEnvironment>(*this);
}
