#pragma once

#include "Render/PRenderable.h"
#include "Render/PVertexEffect.h"
#include "core/PBoundingBox.h"
#include "core/PDrawable.h"

#include <memory>
#include <string>
#include <vector>

class CPGameObject;
class CPRenderObject;
struct StaticGeometry;

// A vertex of a car body's mesh parts, by part and index: the parts' vertex lists may grow
// and move, the parts themselves do not.
struct CPVertexLink
{
    CPRenderObject* part = nullptr;
    int32_t index = 0;
};

// Vertices of one car body that move together under an impact.
struct DeformZone
{
    std::vector<std::vector<CPVertexLink>> clusters;
    CPBoundingBox box;
    float damage = 0.0f;
};

// The renderable of a mesh node: model-space vertices and indices, a material and vertex
// effects, handed to the frame in world space by the owner's world matrix. Static meshes
// draw from shared static geometry instead.
class CPRenderObject : public IPRenderable, public IPDrawable
{
  public:
    explicit CPRenderObject(CPGameObject* owner);
    ~CPRenderObject() override;

    int32_t GetByteSize() const override { return 164; }
    std::string GetTypeName() const override { return "CPRenderObject"; }

    bool IsStatic() const override { return isStatic; }
    void SetStatic(bool value) override { isStatic = value; }
    int32_t GetVertexCount() const override { return int32_t(sourceVertices.size()); }
    int32_t GetIndexCount() const override { return int32_t(indices.size()); }
    void FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                      int32_t flag) override;
    void CopyIndices(uint16_t* destination, int32_t unused, uint16_t& first,
                     uint16_t& last) override;
    CPRef GetMaterial() const override { return material; }

    virtual void CopyFrom(CPRef source);

    // IPDrawable: the game object's side.
    CPRef CloneFor(CPGameObject* newOwner) const override;
    void SetOwner(CPGameObject* value) override { owner = value; }
    void SetMaterial(const CPRef& value) override { material = value; }

    // The loader's filling: source and world copies of the vertices, and the indices.
    void SetGeometry(std::vector<CPVertex> vertices, std::vector<uint16_t> newIndices);
    // The same for geometry rebuilt every frame (texts, interface quads): the object takes the
    // caller's vectors and hands back its old ones, so their storage is reused.
    void SwapGeometry(std::vector<CPVertex>& vertices, std::vector<uint16_t>& newIndices);
    void AddVertexEffect(std::unique_ptr<IPVertexEffect> effect);
    // Files the current vertices and indices as static geometry under `meshName` and marks
    // the object static. An object without vertices stays dynamic: no empty buffers are made.
    void MakeStatic(const std::string& meshName);

    // A frame's parts lie scattered in memory and the ring fill would wait on every one, so it
    // asks ahead. This asks for the fields of a render object at `part` (for any other
    // renderable, for as many bytes from its start, which costs nothing but the asking).
    static void PrefetchObject(const IPRenderable* part);
    // Asks ahead for what FillGeometry with `flag` will read: the owner's matrix and flags,
    // the vertices it copies and the indices.
    void PrefetchFill(int32_t flag) const;

    void UpdateWorldVertices();
    // Makes a static part's world-space copy match its owner's matrix now, as the next frame
    // that draws it would; the level does this while it loads, so the first frames only copy.
    void RefreshWorldCopy();
    void TransformVertices(const plat::Matrix& matrix) override;
    void BuildDeformZones();
    void Deform(const plat::Vector3& point, const plat::Vector3& direction, float amount) override;

    CPGameObject* GetOwner() const { return owner; }
    const std::vector<CPVertex>& GetSourceVertices() const { return sourceVertices; }
    // Handing out the vertices for change drops the static part's world copy.
    std::vector<CPVertex>& GetSourceVertices()
    {
        worldCopyCurrent = false;
        return sourceVertices;
    }
    const std::vector<CPVertex>& GetWorldVertices() const { return worldVertices; }
    // For geometry its owner places in world space itself (a beam stretched each frame).
    std::vector<CPVertex>& GetWorldVertices()
    {
        worldCopyCurrent = false;
        return worldVertices;
    }
    const std::vector<uint16_t>& GetIndices() const { return indices; }
    bool HasVertexEffects() const { return !vertexEffects.empty(); }
    const std::vector<std::unique_ptr<IPVertexEffect>>& GetVertexEffects() const
    {
        return vertexEffects;
    }
    const std::vector<DeformZone>& GetDeformZones() const { return deformZones; }
    bool HasDeformZones() const { return hasDeformZones; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    const std::shared_ptr<StaticGeometry>& GetStaticGeometry() const { return staticGeometry; }
    void SetStaticGeometry(std::shared_ptr<StaticGeometry> value) { staticGeometry = value; }

  private:
    void WriteWorldVertices(CPVertex* destination);
    void RefreshWorldCopy(const plat::Matrix& world);

    CPGameObject* owner;
    std::vector<std::unique_ptr<IPVertexEffect>> vertexEffects;
    std::vector<CPVertex> sourceVertices;
    std::vector<uint16_t> indices;
    std::vector<CPVertex> worldVertices;
    // A static part keeps its world vertices as the static copy last wrote them, under this
    // matrix: static scenery does not move, so the copy is rebuilt only when the matrix or the
    // vertices change.
    plat::Matrix worldCopyMatrix;
    bool worldCopyCurrent = false;
    CPRef material;
    std::vector<DeformZone> deformZones;
    bool hasDeformZones = false;
    bool isStatic = false;
    std::string name;
    std::shared_ptr<StaticGeometry> staticGeometry;
};
