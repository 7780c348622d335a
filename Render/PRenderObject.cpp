/*
 * Holds a mesh part in model space and writes it, in world space, into buffers the caller
 * supplies. A frame fill refreshes the world vertices when the owner's matrix has changed, then
 * copies them out through the vertex effects; a static part writes nothing there. The static-copy
 * fill gives any part's world-space vertices, and for a static part keeps the result until its
 * matrix or vertices change, which worldCopyCurrent tracks. Impact damage works on the model-space
 * vertices: BuildDeformZones groups them across the owner's parts, and Deform then alters the
 * groups a ray hits.
 */
#include "Render/PRenderObject.h"

#include "Render/PRender.h"
#include "Render/PStaticGeometry.h"
#include "core/PGameObject.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace
{
// Mesh nodes with exactly these names stay out of the deform zones; the comparison is
// case-sensitive.
constexpr std::array<std::string_view, 8> kWheelNames = {"w0", "w0d", "w1", "w1d",
                                                         "w2", "w2d", "w3", "w3d"};
constexpr float kClusterRadius = 0.1f;
// Must stay larger than kClusterRadius: cluster seeds are at least that far apart, so a smaller
// zone radius would never join two clusters.
constexpr float kZoneRadius = 0.3f;
constexpr float kSmallZoneHalfExtent = 0.3f;
constexpr float kMinZoneDiagonal = 0.4f;
constexpr float kDeformRayLength = 1.7f;
constexpr float kMinDeformAmount = 0.01f;
constexpr uint32_t kDeformedDiffuse = 0x96FFFFFF;

bool Closer(const plat::Vector3& a, const plat::Vector3& b, float radius)
{
    // Compares squares to save the root. The test is strict, so a point exactly at the radius is
    // not near.
    return plat::Vec3LengthSq(a - b) < radius * radius;
}

// Asks the memory for the cache lines of `size` bytes at `data`, the first few of a long run
// only: the hardware follows that on its own.
void PrefetchBytes(const void* data, size_t size)
{
    constexpr uintptr_t kCacheLine = 64;
    constexpr size_t kMostBytes = 2048;
    const uintptr_t first = reinterpret_cast<uintptr_t>(data) & ~(kCacheLine - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(data) + std::min(size, kMostBytes);
    for (uintptr_t line = first; line < end; line += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// Each index raised by `base`, modulo 2^16. Eight at a time through a local block, which the
// compiler makes one vector add: every frame writes the indices of every drawn part.
void OffsetIndices(const std::vector<uint16_t>& source, uint16_t base, uint16_t* destination)
{
    constexpr size_t kBlock = 8;
    size_t i = 0;
    // Only full blocks go through here; with 20 indices two blocks cover 16 and the loop below
    // does the last 4.
    for (; i + kBlock <= source.size(); i += kBlock)
    {
        uint16_t block[kBlock];
        std::memcpy(block, source.data() + i, sizeof block);
        for (uint16_t& index : block)
            index = static_cast<uint16_t>(index + base);
        std::memcpy(destination + i, block, sizeof block);
    }
    for (; i < source.size(); ++i)
        destination[i] = static_cast<uint16_t>(source[i] + base);
}

// An angle uniform in -0.05 .. 0.05 radians.
float SmallAngle()
{
    // A draw of 0 gives 0.05 and a draw of 32767 gives -0.05.
    return 0.05f - float(plat::Random()) / 32767.0f * 0.1f;
}

// Whole vertices, with position and normal taken into the space of `matrix`.
void TransformAll(const std::vector<CPVertex>& source, const plat::Matrix& matrix,
                  CPVertex* destination)
{
    for (size_t k = 0; k < source.size(); ++k)
    {
        // The whole vertex is copied first so the fields that are not transformed arrive too.
        destination[k] = source[k];
        destination[k].position = plat::Vec3TransformCoord(source[k].position, matrix);
        destination[k].normal = plat::Vec3TransformNormal(source[k].normal, matrix);
    }
}

// Looks the vertex up afresh on each call, since the part's list may have moved; the pointer holds
// only until that list next changes. Null when the link has no part or its index is out of range.
// The lookup goes through the non-const getter, so it also marks the part's static world copy as
// out of date.
CPVertex* Resolve(const CPVertexLink& link)
{
    if (!link.part)
        return nullptr;
    std::vector<CPVertex>& vertices = link.part->GetSourceVertices();
    return link.index >= 0 && size_t(link.index) < vertices.size() ? &vertices[link.index]
                                                                   : nullptr;
}

// Boxes the first vertex of each cluster, not all vertices. Needs at least one cluster, and each
// first link must resolve.
CPBoundingBox ZoneBox(const std::vector<std::vector<CPVertexLink>>& clusters)
{
    plat::Vector3 min = Resolve(clusters.front().front())->position;
    plat::Vector3 max = min;
    for (const auto& cluster : clusters)
    {
        const plat::Vector3& p = Resolve(cluster.front())->position;
        min = plat::Vec3Minimize(min, p);
        max = plat::Vec3Maximize(max, p);
    }
    const bool differs = min.x != max.x || min.y != max.y || min.z != max.z;
    // A flat zone of 0.3 by 0.3 has a diagonal of about 0.42 and gets a fitted box with half
    // extents 0.15, 0.15 and 0. A zone of one cluster has no extent and gets the fixed cube around
    // its vertex, so a ray has something to hit.
    if (differs && plat::Vec3Length(max - min) >= kMinZoneDiagonal)
        return CPBoundingBox((min + max) * 0.5f, (max - min) * 0.5f);
    return CPBoundingBox(min, {kSmallZoneHalfExtent, kSmallZoneHalfExtent, kSmallZoneHalfExtent});
}
} // namespace

CPRenderObject::CPRenderObject(CPGameObject* owner) : owner(owner) {}

CPRenderObject::~CPRenderObject() = default;

// The world vertices start as a plain copy of the model-space ones and stay untransformed until
// UpdateWorldVertices runs. Static geometry is not refiled here, so MakeStatic belongs after this
// call.
void CPRenderObject::SetGeometry(std::vector<CPVertex> vertices, std::vector<uint16_t> newIndices)
{
    sourceVertices = std::move(vertices);
    worldVertices = sourceVertices;
    worldCopyCurrent = false;
    indices = std::move(newIndices);
}

void CPRenderObject::SwapGeometry(std::vector<CPVertex>& vertices,
                                  std::vector<uint16_t>& newIndices)
{
    sourceVertices.swap(vertices);
    // Both lists need the content, so this one is copied; assign reuses the storage it already
    // has.
    worldVertices.assign(sourceVertices.begin(), sourceVertices.end());
    worldCopyCurrent = false;
    indices.swap(newIndices);
}

void CPRenderObject::AddVertexEffect(std::unique_ptr<IPVertexEffect> effect)
{
    // A null effect is dropped here because FillGeometry calls each stored effect without a check.
    if (effect)
        vertexEffects.push_back(std::move(effect));
}

void CPRenderObject::MakeStatic(const std::string& meshName)
{
    CPRender* render = GetRenderer();
    if (sourceVertices.empty() || !render)
        return;
    name = meshName;
    staticGeometry = render->GetStaticGeometry(name, sourceVertices.data(), indices.data(),
                                               GetVertexCount(), GetIndexCount());
    // Without geometry from the renderer the part stays dynamic and goes on being copied into each
    // frame.
    isStatic = staticGeometry != nullptr;
}

void CPRenderObject::FillGeometry(CPVertex* destination, uint16_t* indexDestination,
                                  uint16_t baseIndex, int32_t flag)
{
    if (flag == kFillStaticCopy)
    {
        // The static render list keeps static level geometry in world space.
        WriteWorldVertices(destination);
    }
    else
    {
        // Leaves both buffers untouched, indices included.
        if (isStatic)
            return;
        // GetWorldVertices lets callers resize the world list, while the room in the buffer
        // follows the source count; the smaller of the two stays inside both.
        const size_t count = std::min(worldVertices.size(), sourceVertices.size());
        if (count == 0)
            return;
        // UpdateWorldVertices does not clear the owner's flag itself. Clearing it here keeps an
        // unmoved part from being transformed again in the next frame.
        if (owner && owner->IsMatrixUpdated())
        {
            UpdateWorldVertices();
            owner->SetMatrixUpdated(false);
        }
        if (vertexEffects.empty())
            std::memcpy(destination, worldVertices.data(), count * sizeof(CPVertex));
        else
        {
            // The first effect reads the world vertices and writes the buffer; later ones work in
            // place on the buffer, so an effect must accept the same pointer for both. The world
            // vertices stay unchanged and effects do not pile up from frame to frame.
            vertexEffects.front()->Apply(destination, worldVertices.data(), int32_t(count));
            for (size_t i = 1; i < vertexEffects.size(); ++i)
                vertexEffects[i]->Apply(destination, destination, int32_t(count));
        }
    }
    // Indices 0, 1, 2 with a base of 100 become 100, 101, 102, pointing at this part's vertices
    // within the shared batch.
    OffsetIndices(indices, baseIndex, indexDestination);
}

void CPRenderObject::PrefetchObject(const IPRenderable* part)
{
    PrefetchBytes(part, sizeof(CPRenderObject));
}

void CPRenderObject::PrefetchFill(int32_t flag) const
{
    // The early return has to match FillGeometry's, or memory would be fetched for a part that
    // writes nothing.
    const bool copiesWorld = flag == kFillStaticCopy;
    if (!copiesWorld && isStatic)
        return;
    if (owner)
    {
        // The flags a frame reads lie next to the levels of detail.
        PrefetchBytes(&owner->GetLods(), 1);
        if (copiesWorld)
            PrefetchBytes(&owner->GetWorldMatrix(), sizeof(plat::Matrix));
    }
    // In the static copy a dynamic part is transformed straight from its source vertices;
    // otherwise the world vertices are what gets copied.
    const std::vector<CPVertex>& copied = copiesWorld && !isStatic ? sourceVertices : worldVertices;
    PrefetchBytes(copied.data(), copied.size() * sizeof(CPVertex));
    PrefetchBytes(indices.data(), indices.size() * sizeof(uint16_t));
}

void CPRenderObject::WriteWorldVertices(CPVertex* destination)
{
    const plat::Matrix world = owner ? owner->GetWorldMatrix() : plat::Matrix::Identity();
    // A dynamic part is transformed directly into the destination, leaving worldVertices to the
    // frame fill.
    if (!isStatic)
    {
        TransformAll(sourceVertices, world, destination);
        return;
    }
    RefreshWorldCopy(world);
    std::copy(worldVertices.begin(), worldVertices.end(), destination);
}

void CPRenderObject::RefreshWorldCopy()
{
    if (isStatic)
        RefreshWorldCopy(owner ? owner->GetWorldMatrix() : plat::Matrix::Identity());
}

// Rebuilds the kept copy if the vertices were marked changed, the sizes differ or the matrix
// differs. A matrix differing only in 0.0 against -0.0 counts as different and merely costs a
// rebuild.
void CPRenderObject::RefreshWorldCopy(const plat::Matrix& world)
{
    // Compared bit for bit: a copy is reused only when rebuilding it would give the same bits.
    if (!worldCopyCurrent || worldVertices.size() != sourceVertices.size() ||
        std::memcmp(&world, &worldCopyMatrix, sizeof world) != 0)
    {
        worldVertices.resize(sourceVertices.size());
        TransformAll(sourceVertices, world, worldVertices.data());
        worldCopyMatrix = world;
        worldCopyCurrent = true;
    }
}

// For an empty part `first` and `last` keep the caller's values. They are the end entries, not the
// smallest and largest: indices 4, 9, 2 give 4 and 2.
void CPRenderObject::CopyIndices(uint16_t* destination, int32_t, uint16_t& first, uint16_t& last)
{
    if (worldVertices.empty() || indices.empty())
        return;
    std::copy(indices.begin(), indices.end(), destination);
    first = indices.front();
    last = indices.back();
}

void CPRenderObject::UpdateWorldVertices()
{
    // A static part's world vertices belong to RefreshWorldCopy, so they are not touched here.
    if (isStatic || !owner)
        return;
    worldCopyCurrent = false;
    const plat::Matrix& world = owner->GetWorldMatrix();
    if (worldVertices.size() != sourceVertices.size())
        worldVertices.resize(sourceVertices.size());
    for (size_t k = 0; k < sourceVertices.size(); ++k)
    {
        const CPVertex& source = sourceVertices[k];
        // Only position, normal and diffuse are rewritten; the other fields keep what the world
        // list already holds.
        worldVertices[k].position = plat::Vec3TransformCoord(source.position, world);
        worldVertices[k].normal = plat::Vec3TransformNormal(source.normal, world);
        worldVertices[k].diffuse = source.diffuse;
    }
    if (!hasDeformZones)
        return;
    for (DeformZone& zone : deformZones)
    {
        // Deform skips zones with full damage, so their boxes need not follow the car any longer.
        if (zone.damage >= 1.0f)
            continue;
        zone.box.worldMatrix = zone.box.localMatrix * world;
        zone.box.BuildOriented();
    }
}

// Bakes the matrix into the model-space vertices for good, so repeated calls add up. A dynamic
// part's world vertices keep the old shape until UpdateWorldVertices next runs.
void CPRenderObject::TransformVertices(const plat::Matrix& matrix)
{
    worldCopyCurrent = false;
    for (CPVertex& vertex : sourceVertices)
    {
        vertex.position = plat::Vec3TransformCoord(vertex.position, matrix);
        vertex.normal = plat::Vec3TransformNormal(vertex.normal, matrix);
    }
}

// Ignores a source of another type and the object itself. Vertices and indices are copied, the
// material is shared, and deform zones are left out, as their links point at the source's parts.
void CPRenderObject::CopyFrom(CPRef sourceRef)
{
    const auto* source = dynamic_cast<const CPRenderObject*>(sourceRef.Get());
    if (!source || source == this)
        return;
    owner = source->owner;
    sourceVertices = source->sourceVertices;
    worldVertices = source->worldVertices;
    worldCopyCurrent = false;
    indices = source->indices;
    material = source->material;
    SetStatic(source->IsStatic());
    if (isStatic)
    {
        name = source->name;
        CPRender* render = GetRenderer();
        staticGeometry =
            render ? render->GetStaticGeometry(name, sourceVertices.data(), indices.data(),
                                               GetVertexCount(), GetIndexCount())
                   : source->staticGeometry;
    }
    vertexEffects.clear();
    // Each part owns its effects alone, so they are cloned rather than shared.
    for (const auto& effect : source->vertexEffects)
        vertexEffects.push_back(effect->Clone());
}

CPRef CPRenderObject::CloneFor(CPGameObject* newOwner) const
{
    auto* copy = new CPRenderObject(newOwner);
    copy->CopyFrom(CPRef(const_cast<CPRenderObject*>(this)));
    // CopyFrom has just overwritten the owner with the source's, so it must be set again
    // afterwards.
    copy->owner = newOwner;
    return copy;
}

// Rebuilds all zones from this part and the owner's other mesh parts, and resets every vertex
// colour involved to opaque white. Both grouping passes compare pairs, so the cost can grow with
// the square of the vertex count.
void CPRenderObject::BuildDeformZones()
{
    hasDeformZones = true;
    deformZones.clear();

    std::vector<CPVertexLink> links;
    auto addPart = [&links](CPRenderObject* part)
    {
        part->worldCopyCurrent = false;
        for (size_t k = 0; k < part->sourceVertices.size(); ++k)
        {
            part->sourceVertices[k].diffuse = 0xFFFFFFFF;
            links.push_back({part, int32_t(k)});
        }
    };
    addPart(this);
    if (owner)
    {
        std::vector<CPRef> objects;
        owner->CollectObjects(objects);
        for (const CPRef& entry : objects)
        {
            const auto* object = entry.As<CPGameObject>();
            if (object->GetDrawableKind() != CPGameObject::kMeshNode ||
                std::find(kWheelNames.begin(), kWheelNames.end(), object->GetName()) !=
                    kWheelNames.end())
                continue;
            if (auto* part = dynamic_cast<CPRenderObject*>(object->GetDrawable().Get()))
                addPart(part);
        }
    }

    // Clusters: vertices near a seed vertex (only the distance to the seed counts).
    std::vector<std::vector<CPVertexLink>> clusters;
    std::vector<bool> taken(links.size(), false);
    for (size_t i = 0; i < links.size(); ++i)
    {
        if (taken[i])
            continue;
        // With vertices at x = 0, 0.08 and 0.15, the first two form a cluster; the third is 0.15
        // from the seed and starts its own, although its neighbour is only 0.07 away.
        const plat::Vector3 seed = Resolve(links[i])->position;
        std::vector<CPVertexLink> cluster{links[i]};
        for (size_t j = i + 1; j < links.size(); ++j)
            if (!taken[j] && Closer(Resolve(links[j])->position, seed, kClusterRadius))
            {
                cluster.push_back(links[j]);
                taken[j] = true;
            }
        clusters.push_back(std::move(cluster));
    }

    // Zones: clusters whose first vertex is near the seed cluster's first vertex.
    std::vector<bool> zoned(clusters.size(), false);
    for (size_t i = 0; i < clusters.size(); ++i)
    {
        if (zoned[i])
            continue;
        // Clusters starting at x = 0, 0.15, 0.28 and 0.4 give one zone of the first three and a
        // second zone for the last.
        const plat::Vector3 seed = Resolve(clusters[i].front())->position;
        DeformZone zone;
        zone.clusters.push_back(clusters[i]);
        for (size_t j = i + 1; j < clusters.size(); ++j)
            if (!zoned[j] && Closer(Resolve(clusters[j].front())->position, seed, kZoneRadius))
            {
                zone.clusters.push_back(clusters[j]);
                zoned[j] = true;
            }
        zone.box = ZoneBox(zone.clusters);
        zone.box.BuildOriented();
        deformZones.push_back(std::move(zone));
    }
}

void CPRenderObject::Deform(const plat::Vector3& point, const plat::Vector3& direction,
                            float amount)
{
    // Written as a negated comparison so that a NaN amount is turned away too.
    if (!hasDeformZones || !(amount > kMinDeformAmount))
        return;
    for (DeformZone& zone : deformZones)
    {
        if (zone.damage >= 1.0f)
            continue;
        // Each zone is tested with the full ray length, so one call can damage several zones.
        float distance = kDeformRayLength;
        plat::Plane plane;
        if (!zone.box.RayHitOriented(point, direction, distance, plane))
            continue;
        // A zone at 0.9 hit with 0.3 reaches 1.2 and is still altered this time; the next call
        // skips it.
        zone.damage += amount;
        for (const auto& cluster : zone.clusters)
            for (const CPVertexLink& link : cluster)
            {
                CPVertex* vertex = Resolve(link);
                if (!vertex)
                    continue;
                // Three separate statements fix the order of the random draws, which function
                // arguments would leave open.
                const float roll = SmallAngle();
                const float pitch = SmallAngle();
                const float yaw = SmallAngle();
                const plat::Matrix turn = plat::MatrixRotationYawPitchRoll(yaw, pitch, roll);
                // Only the normal turns; the position stays, so a hit shows through shading and
                // colour. Normalizing keeps repeated hits from changing its length. The change
                // reaches a dynamic part's world vertices at the next UpdateWorldVertices.
                vertex->normal =
                    plat::Vec3Normalize(plat::Vec3TransformNormal(vertex->normal, turn));
                vertex->diffuse = kDeformedDiffuse;
            }
    }
}
