/*
 * Draws one object's indexed triangles directly on the device: it binds the object's buffers, then
 * issues the draw call once for each effect pass, or once plain. The caller gets the result of the
 * last draw call, or a failure when nothing could be drawn.
 */
#include "DynamicSky/PVertexDrawer.h"

#include "DynamicSky/VertexObject.h"

#include <algorithm>

int32_t CPVertexDrawer::Draw(const CVertexObject& object) const
{
    if (!device)
        return plat::kFail;
    device->SetFVF(plat::kFvfVertex48);
    device->SetIndices(object.GetIndexBuffer());
    device->SetStreamSource(0, object.GetVertexBuffer(), 0, sizeof(CPVertex));

    // Never more than the buffers hold; a trailing partial triangle is not drawn.
    const uint32_t vertexCount = static_cast<uint32_t>(
        std::min<size_t>(object.GetDrawnVertices().size(), CVertexObject::kMaxVertices));
    // The limit is applied before the division: 8 indices give 2 triangles, and the last 2 indices
    // are left out.
    const uint32_t primitives = static_cast<uint32_t>(
        std::min<size_t>(object.GetIndices().size(), CVertexObject::kMaxIndices) / 3);
    auto drawOnce = [&]
    {
        return device->DrawIndexedPrimitive(plat::PrimitiveType::TriangleList, 0, 0, vertexCount, 0,
                                            primitives);
    };

    plat::Effect* effect = object.GetEffect(object.UsesSecondEffect() ? 1 : 0);
    if (!effect)
        return object.UsesSecondEffect() ? plat::kFail : drawOnce();

    effect->SetTexture(effect->GetParameterByName("tex0"), object.GetTexture());
    uint32_t passes = 0;
    // Stays a failure when the effect reports no passes; otherwise each pass overwrites it.
    int32_t result = plat::kFail;
    if (effect->Begin(&passes) < 0)
        return result;
    for (uint32_t pass = 0; pass < passes; ++pass)
    {
        effect->BeginPass(pass);
        result = drawOnce();
        effect->EndPass();
    }
    effect->End();
    return result;
}

CPVertexDrawer& GetVertexDrawer()
{
    static CPVertexDrawer drawer;
    return drawer;
}
