#pragma once

#include "Render/PIVBlock.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "game/PPlayer.h"

#include <vector>

namespace cartest
{
// The main camera and the frame's render list, for tests of what a car draws: parts painted
// with bodyPaint for its body, its ground shadow with shadowPaint. The list's batches hold the
// parts they drew, so a test clears the frame before the painted objects go, and the paints
// outlive them.
struct CarView
{
    CarView() { CurrentCamera = &camera; }
    ~CarView() { CurrentCamera = nullptr; }

    void Look(const plat::Vector3& eye, const plat::Vector3& target)
    {
        camera.eye = eye;
        camera.target = target;
        camera.up = {0, 0, 1};
        camera.fieldOfView = 1.0f;
        camera.nearPlane = 0.5f;
        camera.farPlane = 1000.0f;
        camera.projectionDirty = camera.viewDirty = true;
        camera.Update();
    }

    // A square drawn with the material.
    static void Paint(CPGameObject& object, CPMaterial& material)
    {
        auto* part = new CPRenderObject(&object); // the object owns it
        std::vector<CPVertex> square(4);
        square[1].position = {1, 0, 0};
        square[2].position = {1, 1, 0};
        square[3].position = {0, 1, 0};
        part->SetGeometry(square, {0, 1, 2, 0, 2, 3});
        part->SetMaterial(CPRef(&material));
        object.SetDrawable(CPRef(part), CPGameObject::kMeshNode);
    }

    // The shadow object the loader gives a car, owned by the car.
    void GiveShadow(CPPlayer& car)
    {
        auto* shadow = new CPGameObject("shadow");
        Paint(*shadow, shadowPaint);
        shadow->CopyNodeTransform(CPBoundingBox({}, {1.0f, 2.0f, 0.5f}));
        car.shadow = CPRef(shadow);
    }

    // The parts the frame drew with the material.
    size_t Drawn(const CPMaterial& material) const
    {
        const CPIVBlock* batch = list.FindFrameBatch(&material);
        return batch ? batch->GetParts().size() : 0;
    }

    CPPerspectiveCamera camera;
    CPMaterial bodyPaint{1, CPRef(), CPRef()};
    CPMaterial shadowPaint{120, CPRef(), CPRef()};
    CPRenderList list{CPRef()};
};
} // namespace cartest
