#include "DynamicSky/PSkyLayer.h"

#include "core/PGeometryUtil.h"

namespace
{
constexpr float kLayerPi = 3.1415927f;
constexpr float kLayerHalfPi = 1.5707964f;
constexpr uint32_t kLayerBlue = 0x14;

CPVertex LayerCorner(float x, float z, float u, float v)
{
    CPVertex vertex;
    vertex.position = {x, 0.0f, z};
    vertex.normal = {1.0f, 1.0f, 1.0f};
    vertex.diffuse = 0xFF000000u | kLayerBlue;
    vertex.uv0 = {u, v};
    return vertex;
}
} // namespace

void CPSkyLayer::SetEffectNames(const std::string& name0, const std::string& name1)
{
    effectNames[0] = name0;
    effectNames[1] = name1;
}

void CPSkyLayer::AddTextureName(const std::string& name)
{
    textureNames.push_back(name);
}

void CPSkyLayer::Build(float halfSize)
{
    const float s = halfSize;
    Upload({LayerCorner(-s, -s, 0, 0), LayerCorner(s, -s, 1, 0), LayerCorner(s, s, 1, 1),
            LayerCorner(-s, s, 0, 1)},
           {0, 1, 2, 0, 2, 3}, false);
    if (!textureNames.empty())
        LoadTexture(textureNames[static_cast<size_t>(textureIndex)]);
    // The first keyframe selects the effect in use at the end of loading.
    LoadEffect(effectNames[1]);
}

void CPSkyLayer::SetEffect(int32_t index)
{
    if (index != 0 && index != 1)
        return;
    effectIndex = index;
    LoadEffect(effectNames[index]);
}

void CPSkyLayer::NextTexture()
{
    if (textureNames.empty())
        return;
    ++textureIndex;
    if (static_cast<size_t>(textureIndex) == textureNames.size())
        textureIndex = 0;
    LoadTexture(textureNames[static_cast<size_t>(textureIndex)]);
}

void CPSkyLayer::SetAlpha(int32_t alpha)
{
    const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) + kLayerBlue;
    for (CPVertex& vertex : drawn)
        vertex.diffuse = colour;
}

// Scale, face the origin, roll, then stand at the position.
plat::Matrix CPSkyLayer::Placement() const
{
    const plat::Vector3 n = plat::Vec3Normalize(-position);
    const plat::Matrix face = plat::MatrixRotationAxis({n.z, 0.0f, -n.x}, ClampedAcos(n.y));

    // The roll keeps the square's z axis on the vertical plane through the origin, y up.
    // Straight above or below the origin that plane is undefined; the axis helpers then
    // answer no turn, so the roll stays finite.
    const plat::Vector3 w = plat::Vec3Normalize({-position.x, 0.0f, -position.z});
    const plat::Vector3 wTurned = plat::Vec3TransformCoord(w, plat::MatrixRotationY(kLayerHalfPi));
    const plat::Matrix tilt = plat::MatrixRotationAxis(wTurned, kLayerHalfPi);
    const plat::Vector3 v = plat::Vec3Normalize(plat::Vec3TransformCoord(-position, tilt));
    const plat::Vector3 z = plat::Vec3TransformCoord({0.0f, 0.0f, 1.0f}, face);
    const plat::Matrix roll =
        plat::MatrixRotationAxis(plat::Vec3Cross(z, v), ClampedAcos(plat::Vec3Dot(z, v)));

    return plat::MatrixScaling(scale, scale, scale) * face * roll *
           plat::MatrixTranslation(position);
}

void CPSkyLayer::Update(float /*frameStep*/)
{
    const plat::Matrix orbit =
        baseOrientation * plat::MatrixRotationAxis(axis, angleOffset - orbitAngle + kLayerPi);
    position = plat::Vec3TransformCoord({distance, 0.0f, 0.0f}, orbit);
    TransformVertices(Placement());
    Upload();
    Draw(0.0f);
}
