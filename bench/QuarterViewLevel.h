// The scene the level's spatial structures are measured on: 2,000 small objects scattered
// over a 1,000 x 1,000 square, seen straight down by a view that takes in one quarter of it,
// with the renderer and the render list that what is found is handed to. The flat loop over
// every object, the baseline of each structure, is here too.
#pragma once

#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "platform/gfx/Device.h"
#include "platform/random/Random.h"

#include <cmath>
#include <memory>
#include <vector>

struct QuarterViewLevel
{
    static constexpr int kObjects = 2000;
    static constexpr float kHalfSize = 500.0f;

    // Each object takes one of `materialCount` materials at random.
    explicit QuarterViewLevel(int materialCount)
    {
        cfg::ResetToDefaults();
        cfg::screenWidth = cfg::screenHeight = 480; // a square view
        cfg::distance = 2000;
        render.SetDevice(&device);
        render.SetRenderList(&list);
        for (int m = 0; m < materialCount; ++m)
            materials.push_back(std::make_unique<CPMaterial>(m, CPRef(), CPRef()));
        plat::SeedRandom(11);
        auto coordinate = []
        { return float(plat::Random() % 9990) / 9990.0f * 2.0f * kHalfSize - kHalfSize + 0.05f; };
        for (int i = 0; i < kObjects; ++i)
        {
            objects.push_back(std::make_unique<CPGameObject>("rock"));
            auto* part = new CPRenderObject(objects.back().get()); // owned by the object
            part->SetGeometry(std::vector<CPVertex>(3), {0, 1, 2});
            part->SetMaterial(materials[size_t(plat::Random() % materialCount)].get());
            objects.back()->SetDrawable(part, CPGameObject::kMeshNode);
            objects.back()->CopyNodeTransform(CPBoundingBox({}, {2.0f, 2.0f, 2.0f}));
            objects.back()->SetPosition({coordinate(), coordinate(), 0.0f});
            objects.back()->UpdateTransforms();
            refs.emplace_back(objects.back().get());
        }

        // Straight down over the middle of one quarter, seeing just that quarter.
        const float h = 300.0f;
        camera.eye = {-kHalfSize / 2, -kHalfSize / 2, h};
        camera.target = {-kHalfSize / 2, -kHalfSize / 2, 0.0f};
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fieldOfView = 2.0f * std::atan(kHalfSize / 2 / h);
        camera.nearPlane = 1.0f;
        camera.farPlane = 1000.0f;
        camera.viewDirty = camera.projectionDirty = true;
        camera.Update();
        CurrentCamera = &camera;
    }
    ~QuarterViewLevel()
    {
        CurrentCamera = nullptr;
        render.SetRenderList(nullptr);
        cfg::ResetToDefaults();
    }

    // The baseline: every object whose box the view sees, in the order the objects were made.
    template <typename Visit> int FlatLoop(const Visit& visit) const
    {
        int seen = 0;
        for (const auto& object : objects)
        {
            const CPAxisBox& box = object->GetWorldBounds();
            if (!camera.BoxInFrustum(box.min, box.max))
                continue;
            ++seen;
            visit(*object);
        }
        return seen;
    }

    plat::Device device;
    CPRender render;
    // Declared before the list, which holds on to them until it goes.
    std::vector<std::unique_ptr<CPMaterial>> materials;
    CPIVertexBuffer ring{&device, 1, 64, 64};
    CPRenderList list{&ring};
    std::vector<std::unique_ptr<CPGameObject>> objects;
    std::vector<CPRef> refs;
    CPPerspectiveCamera camera;
};
