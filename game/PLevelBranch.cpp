#include "game/PLevelBranch.h"

#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderable.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PRayQuery.h"
#include "core/PSettings.h"

#include <algorithm>
#include <unordered_set>

namespace
{
CPGameObject* BranchObject(const CPRef& ref)
{
    return ref.As<CPGameObject>();
}

float AxisOf(const plat::Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

uintptr_t MaterialKey(const CPRef& material)
{
    return reinterpret_cast<uintptr_t>(material.Get());
}

// The material keys of a static mesh part: its material's and, for a shadow caster, its
// linked material's (casters without one share the key 0).
void AddMaterialKeys(CPGameObject& object, std::unordered_set<uintptr_t>& keys)
{
    if (!object.IsStatic() || object.GetDrawableKind() != CPGameObject::kMeshNode)
        return;
    if (auto* part = dynamic_cast<IPRenderable*>(object.GetDrawable().Get()))
        keys.insert(MaterialKey(part->GetMaterial()));
    if (object.CastsShadow())
        keys.insert(MaterialKey(object.GetLinkedMaterial()));
}

void AddSubtreeMaterialKeys(CPGameObject& object, std::unordered_set<uintptr_t>& keys)
{
    AddMaterialKeys(object, keys);
    for (const CPRef& child : object.GetChildren())
        if (CPGameObject* part = BranchObject(child))
            AddSubtreeMaterialKeys(*part, keys);
}

// How many distinct material keys the objects' subtrees carry.
size_t CountMaterialKeys(const std::vector<CPRef>& objects)
{
    // Kept between calls: a split counts thousands of small sets.
    thread_local std::unordered_set<uintptr_t> keys;
    keys.clear();
    for (const CPRef& object : objects)
        AddSubtreeMaterialKeys(*BranchObject(object), keys);
    return keys.size();
}

constexpr uint32_t kAllPlanes = (1u << 6) - 1u;
constexpr uint32_t kOutOfView = ~0u;

// Of the given frustum planes, those the box straddles, or kOutOfView when it lies wholly on
// or behind one of them (the same sums as CPPerspectiveCamera::BoxInFrustum, so the same
// answer). A plane left out holds an enclosing box wholly inside it, and so every box within
// that one: rounded products and sums are monotone.
uint32_t StraddledPlanes(const plat::Plane (&frustum)[6], uint32_t planes, const plat::Vector3& min,
                         const plat::Vector3& max)
{
    uint32_t straddled = 0;
    for (uint32_t k = 0; k < 6; ++k)
    {
        if (!(planes & (1u << k)))
            continue;
        const plat::Plane& p = frustum[k];
        // The corner furthest along the plane's normal, then the one least along it.
        const float x = p.a > 0.0f ? max.x : min.x;
        const float y = p.b > 0.0f ? max.y : min.y;
        const float z = p.c > 0.0f ? max.z : min.z;
        if (!(p.a * x + p.b * y + p.c * z + p.d > 0.0f))
            return kOutOfView;
        const float nx = p.a > 0.0f ? min.x : max.x;
        const float ny = p.b > 0.0f ? min.y : max.y;
        const float nz = p.c > 0.0f ? min.z : max.z;
        if (!(p.a * nx + p.b * ny + p.c * nz + p.d > 0.0f))
            straddled |= 1u << k;
    }
    return straddled;
}

CPRenderList* FrameList()
{
    CPRender* render = GetRenderer();
    return render ? render->GetRenderList().As<CPRenderList>() : nullptr;
}
} // namespace

CPLevelBranch::CPLevelBranch() = default;

CPLevelBranch::~CPLevelBranch() = default;

void CPLevelBranch::SetObjects(std::vector<CPRef> newObjects)
{
    // Only scene objects take part; the nodes below trust what the root was given.
    std::erase_if(newObjects,
                  [](const CPRef& object) { return !dynamic_cast<CPGameObject*>(object.Get()); });
    Fill(std::move(newObjects));
    // Only the whole level's objects are handed over: the nodes of the split hold the same
    // objects again, and the static copy must hold each mesh once.
    if (cfg::staticLevel == 0)
        return;
    CPRender* render = GetRenderer();
    auto* staticList = render ? render->GetStaticRenderList().As<CPRenderList>() : nullptr;
    if (staticList)
        for (const CPRef& object : staticObjects)
            staticList->AddStaticSubtree(object);
}

void CPLevelBranch::Fill(std::vector<CPRef> newObjects)
{
    // A node given new objects forgets the old ones and the split made of them.
    objects = std::move(newObjects);
    firstChild.reset();
    secondChild.reset();
    materialCount = 0;
    dynamicObjects.clear();
    staticObjects.clear();
    cullNodes.clear();
    box = CPAxisBox();
    if (objects.empty())
        return;

    box = BranchObject(objects.front())->GetWorldBounds();
    for (size_t i = 1; i < objects.size(); ++i)
        box.Merge(BranchObject(objects[i])->GetWorldBounds());

    materialCount = CountMaterialKeys(objects);

    // Sized first: a level's tree holds each object once per depth, and lists grown by
    // doubling would leave up to as much again unused.
    const auto statics = static_cast<size_t>(std::count_if(
        objects.begin(), objects.end(),
        [](const CPRef& object) { return BranchObject(object)->IsStatic(); }));
    staticObjects.reserve(statics);
    dynamicObjects.reserve(objects.size() - statics);
    for (const CPRef& object : objects)
        (BranchObject(object)->IsStatic() ? staticObjects : dynamicObjects).push_back(object);
}

void CPLevelBranch::Subdivide(int32_t depth)
{
    cullNodes.clear();
    if (objects.empty() || depth >= kMaxDepth)
        return;

    CPAxisBox centres;
    centres.min = centres.max = BranchObject(objects.front())->GetWorldBounds().centre;
    for (const CPRef& object : objects)
    {
        const plat::Vector3& c = BranchObject(object)->GetWorldBounds().centre;
        centres.min = plat::Vec3Minimize(centres.min, c);
        centres.max = plat::Vec3Maximize(centres.max, c);
    }
    centres.UpdateCentre();

    // The halves of each axis are only counted; the nodes are made for the best split alone.
    bool split = false;
    size_t bestCount = 0;
    std::vector<CPRef> bestHigh;
    std::vector<CPRef> bestLow;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float middle = AxisOf(centres.centre, axis);
        const auto isHigh = [axis, middle](const CPRef& object)
        { return AxisOf(BranchObject(object)->GetWorldBounds().centre, axis) > middle; };
        const auto highCount =
            static_cast<size_t>(std::count_if(objects.begin(), objects.end(), isHigh));
        if (highCount == 0 || highCount == objects.size())
            continue;
        std::vector<CPRef> high;
        std::vector<CPRef> low;
        high.reserve(highCount);
        low.reserve(objects.size() - highCount);
        for (const CPRef& object : objects)
            (isHigh(object) ? high : low).push_back(object);

        const size_t count = CountMaterialKeys(high) + CountMaterialKeys(low);
        // A tie keeps the earlier axis.
        if (!split || count < bestCount)
        {
            bestHigh = std::move(high);
            bestLow = std::move(low);
            bestCount = count;
            split = true;
        }
    }

    // A node split before keeps its halves.
    if (split && !firstChild)
    {
        firstChild = std::make_unique<CPLevelBranch>();
        secondChild = std::make_unique<CPLevelBranch>();
        firstChild->Fill(std::move(bestHigh));
        secondChild->Fill(std::move(bestLow));
    }
    if (firstChild)
    {
        firstChild->Subdivide(depth + 1);
        secondChild->Subdivide(depth + 1);
    }
    DeleteAllPending();
    // The root lays its tree out for the view cull while the level loads, not in the first
    // frame that draws it, and brings the static parts' world copies up to date.
    if (depth == 0)
    {
        LayOutForCull();
        for (const CPRef& object : staticObjects)
            RefreshWorldCopies(*BranchObject(object));
    }
}

// The parts a frame may draw in the object's place: its subtree and its levels of detail.
void CPLevelBranch::RefreshWorldCopies(const CPGameObject& object)
{
    if (auto* part = dynamic_cast<CPRenderObject*>(object.GetDrawable().Get()))
        part->RefreshWorldCopy();
    for (const CPRef& child : object.GetChildren())
        if (const auto* node = dynamic_cast<const CPGameObject*>(child.Get()))
            RefreshWorldCopies(*node);
    const auto& lods = object.GetLods();
    for (size_t i = 1; i < lods.size(); ++i)
        if (const auto* detail = lods[i].object.As<CPGameObject>(); detail && detail != &object)
            RefreshWorldCopies(*detail);
}

void CPLevelBranch::Render(const CPPerspectiveCamera& camera)
{
    CPRenderList* list = FrameList();
    if (!list)
        return;
    GetRenderer()->submittedObjects += Cull(camera, visibleScratch);
    for (const CPGameObject* object : visibleScratch)
        list->AddSubtree(*object);
}

// One pass over the nodes in pre-order: a node out of view is skipped with its subtree; a
// leaf in view, or a node wholly in view, takes its run of the draw order, which holds what
// visiting its leaves one by one would give, in that order. Below a node only the planes it
// straddles are tested.
int32_t CPLevelBranch::Cull(const CPPerspectiveCamera& camera,
                            std::vector<const CPGameObject*>& visible)
{
    visible.clear();
    if (cullNodes.empty())
        LayOutForCull();
    // Levels of detail are chosen by the distance from the main view, whichever view walks.
    const plat::Vector3& eye = CurrentCamera ? CurrentCamera->eye : camera.eye;
    int32_t submitted = 0;
    straddledPlanes[0] = kAllPlanes;
    for (size_t i = 0; i < cullNodes.size();)
    {
        const CullNode& node = cullNodes[i];
        const uint32_t straddled =
            StraddledPlanes(camera.frustum, straddledPlanes[node.depth], node.min, node.max);
        const bool leaf = node.next == i + 1;
        if (straddled != kOutOfView && straddled != 0 && !leaf)
        {
            straddledPlanes[node.depth + 1] = straddled;
            ++i;
            continue;
        }
        i = node.next;
        if (straddled == kOutOfView)
            continue;
        submitted += static_cast<int32_t>(node.count);
        TakeRun(node, eye, visible);
    }
    return submitted;
}

void CPLevelBranch::TakeRun(const CullNode& node, const plat::Vector3& eye,
                            std::vector<const CPGameObject*>& visible) const
{
    for (uint32_t k = node.first; k < node.first + node.count; ++k)
    {
        const DrawEntry& entry = drawOrder[k];
        if (!entry.isStatic)
            visible.push_back(entry.object);
        else if (const CPGameObject* chosen = ChooseDetail(*entry.object, eye))
            visible.push_back(chosen);
    }
}

void CPLevelBranch::LayOutForCull()
{
    drawOrder.clear();
    AppendCullNodes(0, cullNodes, drawOrder);
    uint32_t deepest = 0;
    for (const CullNode& node : cullNodes)
        deepest = std::max(deepest, node.depth);
    straddledPlanes.assign(deepest + 2, 0);
}

void CPLevelBranch::AppendCullNodes(uint32_t depth, std::vector<CullNode>& nodes,
                                    std::vector<DrawEntry>& order) const
{
    const size_t at = nodes.size();
    nodes.push_back({box.min, box.max, 0, static_cast<uint32_t>(order.size()), 0, depth});
    if (firstChild)
    {
        firstChild->AppendCullNodes(depth + 1, nodes, order);
        secondChild->AppendCullNodes(depth + 1, nodes, order);
    }
    else
    {
        for (const CPRef& object : dynamicObjects)
            order.push_back({BranchObject(object), false});
        for (const CPRef& object : staticObjects)
            order.push_back({BranchObject(object), true});
    }
    nodes[at].next = static_cast<uint32_t>(nodes.size());
    nodes[at].count = static_cast<uint32_t>(order.size()) - nodes[at].first;
}

// The object itself up to the first entry's distance, entry k's object from its distance up
// to the next one's, the last entry's up to the setting "distance", nothing beyond. Squared
// distances throughout, in floating point so that no distance overflows.
const CPGameObject* CPLevelBranch::ChooseDetail(const CPGameObject& object,
                                                const plat::Vector3& eye)
{
    const auto& entries = object.GetLods();
    if (entries.size() <= 1)
        return &object;

    const double d2 = plat::Vec3LengthSq(eye - object.GetPosition());
    const double farthest = static_cast<double>(cfg::distance);
    double bound = farthest * farthest;
    if (d2 > bound)
        return nullptr;
    for (size_t i = entries.size() - 1; i >= 1; --i)
    {
        const double r = entries[i].distance;
        if (d2 <= bound && d2 > r * r)
            return entries[i].object.As<CPGameObject>();
        bound = r * r;
    }
    return &object;
}

bool CPLevelBranch::TraceSegment(CPRayQuery& query)
{
    if (!box.IntersectsSegment(query.start, query.direction, query.distance))
        return false;
    if (firstChild)
    {
        const bool first = firstChild->TraceSegment(query);
        const bool second = secondChild->TraceSegment(query);
        return first || second;
    }
    bool hit = false;
    for (const CPRef& object : objects)
        if (BranchObject(object)->Pick(query))
            hit = true;
    return hit;
}

void CPLevelBranch::QuerySphere(const plat::Vector3& centre, float radius,
                                std::vector<CPRef>& found)
{
    if (!box.IntersectsSphere(centre, radius))
        return;
    if (firstChild)
    {
        firstChild->QuerySphere(centre, radius, found);
        secondChild->QuerySphere(centre, radius, found);
        return;
    }
    for (const CPRef& object : objects)
        if (BranchObject(object)->GetCollisionBounds().IntersectsSphere(centre, radius))
            found.push_back(object);
}

void CPLevelBranch::DeactivateDynamicObjects()
{
    for (const CPRef& object : dynamicObjects)
        BranchObject(object)->Deactivate();
}
