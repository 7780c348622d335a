/*
 * Keeps a light record and, on each GetLight, overwrites its position with the translation row of
 * the owner's world matrix; an ownerless light keeps its stored position.
 */
#include "Render/PLight.h"

#include "core/PGameObject.h"

CPLight::CPLight()
{
    light.type = plat::LightType{};
}

plat::Light* CPLight::GetLight()
{
    if (owner)
    {
        const plat::Matrix& world = owner->GetWorldMatrix();
        light.position = {world.m[3][0], world.m[3][1], world.m[3][2]};
    }
    return &light;
}

CPRef CPLight::CloneFor(CPGameObject* newOwner) const
{
    auto* copy = new CPLight;
    copy->light = light;
    copy->owner = newOwner;
    return copy;
}
