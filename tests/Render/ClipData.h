#pragma once

#include "Render/PVertex.h"
#include "writers/PMeshWriter.h"

// Small clips for the animation tests: frame k has `vertices` vertices at x = k (and
// y = the vertex index) with one triangle list over them.
inline CPClipData MakeClip(int frames, int vertices = 3, float frameTime = 240.0f)
{
    CPClipData clip;
    clip.frameTime = frameTime;
    for (int k = 0; k < frames; ++k)
    {
        CPClipFrameData frame;
        for (int v = 0; v < vertices; ++v)
        {
            CPVertex vertex;
            vertex.position = {static_cast<float>(k), static_cast<float>(v), 0.0f};
            vertex.normal = {0.0f, 0.0f, 1.0f};
            vertex.diffuse = 0x12345678;
            vertex.uv0 = {0.5f, static_cast<float>(v)};
            frame.vertices.push_back(vertex);
        }
        for (int i = 0; i + 2 < vertices; i += 3)
            frame.indices.insert(frame.indices.end(), {static_cast<uint16_t>(i),
                                                        static_cast<uint16_t>(i + 1),
                                                        static_cast<uint16_t>(i + 2)});
        clip.frames.push_back(frame);
    }
    return clip;
}
