#pragma once

#include "RenderFixture.h"

#include "Render/PIVertexBuffer.h"
#include "Render/PLightSource.h"
#include "Render/PMaterial.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "core/PGameObject.h"

#include <memory>
#include <string>
#include <vector>

// A square of `size` in the xy plane at height z: four vertices, two triangles.
inline std::vector<CPVertex> Square(float size, float z = 0.0f, uint32_t diffuse = 0xFFFFFFFF)
{
    std::vector<CPVertex> vertices(4);
    const float corners[4][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    for (size_t i = 0; i < 4; ++i)
    {
        vertices[i].position = {corners[i][0], corners[i][1], z};
        vertices[i].normal = {0.0f, 0.0f, 1.0f};
        vertices[i].diffuse = diffuse;
        vertices[i].uv0 = {corners[i][0] / size, corners[i][1] / size};
    }
    return vertices;
}

inline const std::vector<uint16_t> kSquareIndices = {0, 1, 2, 0, 2, 3};

// A light content of a game object.
struct TestLight : IPObject, IPLightSource
{
    explicit TestLight(float range) { light.range = range; }
    int32_t GetByteSize() const override { return 4; }
    std::string GetTypeName() const override { return "TestLight"; }
    plat::Light GetLight() const override { return light; }
    plat::Light light;
};

// Game objects with render objects over the render test's device and managers, and the
// frame's render list with its ring. Everything made here is freed here.
class SceneTest : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ring = std::make_unique<CPIVertexBuffer>(&device, 2, kMaxIndexedVertices,
                                                 3 * kMaxIndexedVertices);
        list = std::make_unique<CPRenderList>(ring.get());
        render->SetRenderList(list.get());
    }

    void TearDown() override
    {
        render->SetRenderList(nullptr);
        render->SetStaticRenderList(nullptr);
        list.reset();
        staticList.reset();
        ring.reset();
        staticRing.reset();
        objects.clear();
        parts.clear();
        owned.clear();
        RenderTest::TearDown();
    }

    CPMaterial* Material(int32_t type)
    {
        owned.push_back(std::make_unique<CPMaterial>(type, CPRef(), CPRef()));
        return static_cast<CPMaterial*>(owned.back().get());
    }

    // A mesh node at `position` drawing `vertices` with `material`.
    CPGameObject* Mesh(const std::string& name, CPMaterial* material,
                       std::vector<CPVertex> vertices = Square(1.0f),
                       std::vector<uint16_t> indices = kSquareIndices, plat::Vector3 position = {})
    {
        CPGameObject* object = Node(name);
        auto part = std::make_unique<CPRenderObject>(object);
        part->SetGeometry(std::move(vertices), std::move(indices));
        part->SetMaterial(material);
        object->SetDrawable(part.get(), CPGameObject::kMeshNode);
        object->SetPosition(position);
        object->UpdateTransforms();
        parts.push_back(std::move(part));
        return object;
    }

    CPGameObject* Node(const std::string& name)
    {
        objects.push_back(std::make_unique<CPGameObject>(name));
        return objects.back().get();
    }

    CPGameObject* Light(float range)
    {
        CPGameObject* object = Node("light");
        owned.push_back(std::make_unique<TestLight>(range));
        object->SetDrawable(owned.back().get(), CPGameObject::kLight);
        return object;
    }

    static CPRenderObject* PartOf(const CPGameObject* object)
    {
        return object->GetDrawable().As<CPRenderObject>();
    }

    void MakeStaticList(int32_t vertexCapacity = kMaxIndexedVertices)
    {
        staticRing =
            std::make_unique<CPIVertexBuffer>(&device, 1, vertexCapacity, 3 * vertexCapacity);
        staticList = std::make_unique<CPRenderList>(staticRing.get());
        render->SetStaticRenderList(staticList.get());
    }

    std::unique_ptr<CPIVertexBuffer> ring;
    std::unique_ptr<CPRenderList> list;
    std::unique_ptr<CPIVertexBuffer> staticRing;
    std::unique_ptr<CPRenderList> staticList;
    // Objects before their parts: a game object's destructor looks at its content.
    std::vector<std::unique_ptr<IPObject>> owned;
    std::vector<std::unique_ptr<CPRenderObject>> parts;
    std::vector<std::unique_ptr<CPGameObject>> objects;
};
