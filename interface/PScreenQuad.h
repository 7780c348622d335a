#pragma once

#include "Render/PVertex.h"
#include "core/PObject.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A rectangle of a texture in texture coordinates.
struct CPTexRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The indices of one quad made by MakeScreenQuad: two triangles over its four corners.
constexpr std::array<uint16_t, 6> kQuadIndices = {0, 1, 2, 0, 2, 3};

// One quad in screen pixels, z = 0, corners in the order top left, top right, bottom right,
// bottom left. The interface effects read the first texture pair; the vertices are white,
// face the viewer and repeat the texture pair in the second, so any effect sees sane values.
std::array<CPVertex, 4> MakeScreenQuad(float x, float y, float w, float h, const CPTexRect& uv);
// The same quad appended to a list of vertices.
void AppendScreenQuad(std::vector<CPVertex>& vertices, float x, float y, float w, float h,
                      const CPTexRect& uv);

// The texel rectangle u, v, du, dv of a texture of the given size in texture coordinates.
// A texture size that is not a positive number has no texels: the rectangle is empty.
CPTexRect TexelRect(float u, float v, float du, float dv, float textureWidth, float textureHeight);

// The material of 2D quads: one texture under "Data\Textures" with an interface effect. A
// texture that cannot be loaded is reported to the error log with `user` named; the quads
// keep the texture manager's fallback and still draw. Null only without a material manager.
CPRef GetScreenMaterial(int32_t type, const std::string& effect, const std::string& texture,
                        const std::string& user);

// Reports an interface fault (a missing font, texture or file, a refused name) to the
// error log.
void ReportInterfaceFault(const std::string& text);
