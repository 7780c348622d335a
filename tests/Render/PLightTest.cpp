/*
 * Checks that a light takes its position from the object that owns it on each transform update,
 * keeps its other settings and is duplicated along with that object, and that the renderer accepts
 * at most 30 lights.
 */
#include "Render/PLight.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"

#include <vector>
#include "core/PGameObject.h"

#include <gtest/gtest.h>

TEST(CPLight, FollowsItsOwnerAndKeepsItsSettings)
{
    CPGameObject lamp("lamp");
    auto* light = new CPLight; // owned by the lamp
    lamp.SetDrawable(light, CPGameObject::kLight);
    light->SetOwner(&lamp);
    EXPECT_EQ(light->GetRecord().type, plat::LightType{}) << "all zero until filled";

    plat::Light& record = light->GetRecord();
    record.type = plat::LightType::Point;
    record.diffuse = {1.0f, 0.5f, 0.25f, 0.0f};
    record.range = 40.0f;
    record.attenuation1 = 0.3f;

    lamp.SetPosition({1, 2, 3});
    lamp.UpdateTransforms();
    EXPECT_EQ(light->GetLight()->position, (plat::Vector3{1, 2, 3}));
    lamp.SetPosition({-4, 0, 9});
    lamp.UpdateTransforms();
    // Taken by value, so that the copied light is compared below with a snapshot and not with the
    // live record.
    const plat::Light moved = *light->GetLight();
    EXPECT_EQ(moved.position, (plat::Vector3{-4, 0, 9}));
    EXPECT_EQ(moved.diffuse, (plat::Color{1.0f, 0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(moved.range, 40.0f);
    EXPECT_EQ(moved.attenuation1, 0.3f);

    CPGameObject copy("lamp");
    copy.CopyFrom(&lamp);
    auto* copied = copy.GetDrawable().As<CPLight>();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, light);
    EXPECT_EQ(copied->GetOwner(), &copy);
    EXPECT_EQ(*copied->GetLight(), moved);
}

TEST(CPLight, TheRenderListHandsThirtyLightsAFrameToTheRenderManager)
{
    // The list is never given this object, yet the lights are counted in it, so it has to exist
    // before the first AddObject.
    CPRender render;
    CPRenderList list{CPRef()};
    std::vector<CPGameObject*> lamps;
    for (int i = 0; i < 31; ++i)
    {
        auto* lamp = new CPGameObject("lamp");
        auto* light = new CPLight;
        lamp->SetDrawable(light, CPGameObject::kLight);
        light->SetOwner(lamp);
        lamp->SetPosition({static_cast<float>(i), 0, 0});
        lamp->UpdateTransforms();
        list.AddObject(lamp);
        lamps.push_back(lamp);
    }
    EXPECT_EQ(render.GetLightCount(), 30) << "the 31st is dropped";
    // Lamp i stands at x = i, so x 29 in the last slot means that lamp 30 did not displace it.
    EXPECT_EQ(render.GetLight(29).position.x, 29.0f);
    for (CPGameObject* lamp : lamps)
        delete lamp;
}
