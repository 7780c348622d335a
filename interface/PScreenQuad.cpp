/*
 * Turns pixel and texel rectangles into the four-vertex quads of 2D drawing and fetches the
 * material they are drawn with. TexelRect yields the texture coordinates that MakeScreenQuad puts
 * on the corners, while the material lookup and its failure report are independent of the
 * geometry. Nothing here keeps state between calls.
 */
#include "interface/PScreenQuad.h"

#include "Render/PMaterial.h"
#include "Render/PMaterialManager.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "core/PErrorLog.h"

#include <cmath>

namespace
{
bool IsUsableSize(float size)
{
    // Infinity would pass the comparison alone, so finiteness is tested as well.
    return std::isfinite(size) && size > 0.0f;
}

// Every field written: quads are rebuilt each frame, so nothing is cleared first.
CPVertex ScreenVertex(float x, float y, float u, float v)
{
    return CPVertex{{x, y, 0.0f}, {0.0f, 0.0f, -1.0f}, 0xFFFFFFFF, 0, {u, v}, {u, v}};
}

// The texture manager files a texture that failed under its own description, holding the
// fallback picture; a texture that came from its file keeps the description it was asked by.
bool TextureLoaded(const CPMaterial& material, const std::string& texture)
{
    const CPTextureBlock* block = material.GetTextureBlock();
    const CPTexture* loaded = block ? block->GetTexture(0) : nullptr;
    // The fallback picture is a texture too, so a null test would accept it; comparing
    // descriptions tells a real load from a failed one.
    return loaded && loaded->GetTexture() && loaded->GetDescription() == texture;
}
} // namespace

std::array<CPVertex, 4> MakeScreenQuad(float x, float y, float w, float h, const CPTexRect& uv)
{
    // With x 10, y 20, w 100, h 50 the corners run (10,20), (110,20), (110,70), (10,70), the order
    // kQuadIndices relies on.
    return {ScreenVertex(x, y, uv.left, uv.top), ScreenVertex(x + w, y, uv.right, uv.top),
            ScreenVertex(x + w, y + h, uv.right, uv.bottom),
            ScreenVertex(x, y + h, uv.left, uv.bottom)};
}

void AppendScreenQuad(std::vector<CPVertex>& vertices, float x, float y, float w, float h,
                      const CPTexRect& uv)
{
    const std::array<CPVertex, 4> quad = MakeScreenQuad(x, y, w, h, uv);
    vertices.insert(vertices.end(), quad.begin(), quad.end());
}

CPTexRect TexelRect(float u, float v, float du, float dv, float textureWidth, float textureHeight)
{
    if (!IsUsableSize(textureWidth) || !IsUsableSize(textureHeight))
        return {};
    // In a texture 256 wide, u 64 and du 32 give left 0.25 and right 0.375.
    return {u / textureWidth, v / textureHeight, (u + du) / textureWidth, (v + dv) / textureHeight};
}

CPRef GetScreenMaterial(int32_t type, const std::string& effect, const std::string& texture,
                        const std::string& user)
{
    CPMaterialManager* materials = GetMaterialManager();
    if (!materials)
        return {};
    CPRef material = materials->GetMaterial(type, effect, {texture});
    if (!TextureLoaded(*material.As<CPMaterial>(), texture))
        ReportInterfaceFault(user + ": the texture \"" + texture +
                             "\" could not be loaded; its quads draw with the fallback");
    return material;
}

void ReportInterfaceFault(const std::string& text)
{
    GetErrorLog()->Write(0, text);
}
