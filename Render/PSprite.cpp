#include "Render/PSprite.h"

#include "Render/PPerspectiveCamera.h"
#include "core/PGameObject.h"
#include "core/PGeometryUtil.h"

#include <cmath>
#include <cstring>

namespace
{
uint32_t Grey(uint32_t byte)
{
    return byte << 24 | byte << 16 | byte << 8 | byte;
}

// The grey of a cone of c <= -0.1: the integer part of -c x 255, modulo 256, at any
// magnitude (a conversion to int would overflow below about -8.4e6). Every float from
// 2^31 up is a multiple of 256 and so gives 0; an infinite level (c = -inf, or a product
// past the float range) continues that and gives 0 too.
uint32_t FixedBrightness(float c)
{
    const float level = -c * 255.0f;
    if (!std::isfinite(level))
        return 0;
    return static_cast<uint32_t>(std::fmod(std::trunc(static_cast<double>(level)), 256.0));
}

plat::Vector3 Translation(const plat::Matrix& m)
{
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

const CPGameObject* RootOf(const CPGameObject* object)
{
    while (object->GetParentPointer())
        object = object->GetParentPointer();
    return object;
}
} // namespace

CPSprite::CPSprite(float squareSize) : size(squareSize) {}

CPRef CPSprite::CloneFor(CPGameObject* newOwner) const
{
    auto* copy = new CPSprite(size);
    copy->owner = newOwner;
    copy->material = material;
    copy->angle = angle;
    copy->colour = colour;
    copy->texLeft = texLeft;
    copy->texTop = texTop;
    copy->texRight = texRight;
    copy->texBottom = texBottom;
    copy->direction = direction;
    copy->viewCone = viewCone;
    copy->visible = visible;
    for (const auto& effect : vertexEffects)
        copy->vertexEffects.push_back(effect->Clone());
    return copy;
}

void CPSprite::SetDirection(const plat::Vector3& value, float cone)
{
    direction = value;
    viewCone = cone;
}

void CPSprite::AddVertexEffect(std::unique_ptr<IPVertexEffect> effect)
{
    if (effect)
        vertexEffects.push_back(std::move(effect));
}

bool CPSprite::IsVisible() const
{
    const float c = viewCone;
    if (c == 0.0f)
        return visible = true;
    // A cone that is not a number ("nan" in a description) falls under none of the rules
    // and would make the cone's grey a NaN: such a sprite shows nothing.
    if (std::isnan(c))
        return visible = false;
    if (c < 0.0f)
    {
        if (c > -0.1f)
            return visible = false;
        colour = Grey(FixedBrightness(c));
        return visible = true;
    }
    // Without a camera or an owner there is nothing to measure the cone against.
    if (!CurrentCamera || !owner)
        return visible = false;
    plat::Vector3 toCamera =
        Translation(CurrentCamera->inverseView) - Translation(owner->GetWorldMatrix());
    toCamera.z = 0.0f;
    toCamera = plat::Vec3Normalize(toCamera);
    const plat::Matrix turn = plat::MatrixRotationQuaternion(RootOf(owner)->GetRotation());
    const plat::Vector3 facing = plat::Vec3Normalize(plat::Vec3TransformNormal(direction, turn));
    const float a = ClampedAcos(plat::Vec3Dot(facing, toCamera));
    if (a > c)
        return visible = false;
    colour = Grey(static_cast<uint32_t>((1.0f - (a / c) * 0.7f) * 255.0f));
    return visible = true;
}

void CPSprite::FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                            int32_t flag)
{
    if (!IsVisible() || !CurrentCamera || !owner)
        return;
    plat::Matrix billboard = CurrentCamera->inverseView;
    const plat::Vector3 at = Translation(owner->GetWorldMatrix());
    billboard.m[3][0] = at.x;
    billboard.m[3][1] = at.y;
    billboard.m[3][2] = at.z;
    const plat::Matrix frame = plat::MatrixRotationZ(angle) * billboard;

    const float corners[4][2] = {{-size, -size}, {size, -size}, {size, size}, {-size, size}};
    const float u[4] = {texLeft, texRight, texRight, texLeft};
    const float v[4] = {texTop, texTop, texBottom, texBottom};
    CPVertex quad[4];
    for (int k = 0; k < 4; ++k)
    {
        quad[k].position = plat::Vec3TransformCoord({corners[k][0], corners[k][1], 0.0f}, frame);
        quad[k].diffuse = colour;
        quad[k].uv0 = {u[k], v[k]};
    }
    for (const auto& effect : vertexEffects)
        effect->Apply(quad, quad, 4);
    std::memcpy(vertices, quad, sizeof quad);

    const uint16_t b = baseIndex;
    const uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i)
        indices[i] = static_cast<uint16_t>(b + order[i]);
}
