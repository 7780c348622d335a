/*
 * Builds small scenes for render tests and reads back what was drawn. SetUp hooks a render list
 * over a ring buffer into the renderer; MakeStaticList adds a second pair for the tests that want
 * one. Mesh and Light hang content on objects made by Node, and the fixture keeps ownership while
 * tests work with plain pointers. TearDown unhooks the lists first and leaves the device and
 * managers to RenderTest, last.
 */
#pragma once

#include "RenderFixture.h"

#include "Render/PIVertexBuffer.h"
#include "Render/PLight.h"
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
        // Texture coordinates run from 0 to 1 whatever the size: at size 2 the corner (2, 0) gets
        // (1, 0). The size must not be zero.
        vertices[i].uv0 = {corners[i][0] / size, corners[i][1] / size};
    }
    return vertices;
}

// Both triangles share the diagonal 0-2 and turn counter-clockwise seen from +z, the side the
// normals face.
inline const std::vector<uint16_t> kSquareIndices = {0, 1, 2, 0, 2, 3};

// The vertex that the i-th index of a captured indexed draw names.
inline const CPVertex& DrawnVertex(const plat::DrawRecord& draw, size_t i)
{
    // The captured bytes start at vertex minIndex, not at vertex 0: with minIndex 100, index 102
    // lies two strides in. The reference points into the draw record and lasts no longer than its
    // vertices.
    const uint32_t index = draw.indices[i];
    return *reinterpret_cast<const CPVertex*>(draw.vertices.data() +
                                              (index - draw.minIndex) * draw.stride);
}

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
        // The renderer outlives the lists and was given plain pointers to them, so it must let go
        // before they are freed. Each list then goes before the ring it was built on.
        render->SetRenderList(nullptr);
        render->SetStaticRenderList(nullptr);
        list.reset();
        staticList.reset();
        ring.reset();
        staticRing.reset();
        objects.clear();
        owned.clear();
        RenderTest::TearDown();
    }

    CPMaterial* Material(int32_t type)
    {
        // The vector holds pointers, so a returned material stays where it is when more are added.
        owned.push_back(std::make_unique<CPMaterial>(type, CPRef(), CPRef()));
        return static_cast<CPMaterial*>(owned.back().get());
    }

    // A mesh node at `position` drawing `vertices` with `material`.
    CPGameObject* Mesh(const std::string& name, CPMaterial* material,
                       std::vector<CPVertex> vertices = Square(1.0f),
                       std::vector<uint16_t> indices = kSquareIndices, plat::Vector3 position = {})
    {
        CPGameObject* object = Node(name);
        auto* part = new CPRenderObject(object); // the object owns its content
        part->SetGeometry(std::move(vertices), std::move(indices));
        part->SetMaterial(material);
        object->SetDrawable(part, CPGameObject::kMeshNode);
        object->SetPosition(position);
        // Comes after SetPosition, so that the transforms are worked out from the new position.
        object->UpdateTransforms();
        return object;
    }

    CPGameObject* Node(const std::string& name)
    {
        objects.push_back(std::make_unique<CPGameObject>(name));
        return objects.back().get();
    }

    // The light stays at the node's starting position until the test moves it. Every light's node
    // has the same name, so tell them apart by pointer.
    CPGameObject* Light(float range)
    {
        CPGameObject* object = Node("light");
        auto* light = new CPLight;
        light->GetRecord().range = range;
        // Unlike CPRenderObject, which takes its object in the constructor, the light is told its
        // owner separately.
        light->SetOwner(object);
        object->SetDrawable(light, CPGameObject::kLight);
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
    // Materials outlive the objects, which own their content.
    std::vector<std::unique_ptr<IPObject>> owned;
    std::vector<std::unique_ptr<CPGameObject>> objects;
};
