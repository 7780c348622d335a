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
#include <optional>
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

// How many distinct material keys the subtrees of the objects that `counts` picks carry.
template <class Pick>
size_t CountMaterialKeys(std::span<CPGameObject* const> objects, Pick counts)
{
    // Kept between calls: a split counts thousands of small sets.
    thread_local std::unordered_set<uintptr_t> keys;
    keys.clear();
    for (CPGameObject* object : objects)
        if (counts(*object))
            AddSubtreeMaterialKeys(*object, keys);
    return keys.size();
}

size_t CountMaterialKeys(std::span<CPGameObject* const> objects)
{
    return CountMaterialKeys(objects, [](const CPGameObject&) { return true; });
}

const std::vector<CPRef> kNoObjects;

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

const std::vector<CPRef>& CPLevelBranch::GetStaticObjects() const
{
    return root ? root->staticObjects : kNoObjects;
}

const std::vector<CPRef>& CPLevelBranch::GetDynamicObjects() const
{
    return root ? root->dynamicObjects : kNoObjects;
}

void CPLevelBranch::SetObjects(std::vector<CPRef> newObjects)
{
    // A node given new objects forgets the old ones and the split made of them.
    children.reset();
    root = std::make_unique<Root>();
    // Only scene objects take part; the nodes below trust what the root was given.
    root->objects.reserve(newObjects.size());
    for (const CPRef& object : newObjects)
        if (auto* sceneObject = dynamic_cast<CPGameObject*>(object.Get()))
            root->objects.push_back(sceneObject);
    for (CPGameObject* object : root->objects)
        (object->IsStatic() ? root->staticObjects : root->dynamicObjects).emplace_back(object);
    Fill(root->objects, CountMaterialKeys(root->objects));
    // Only the whole level's objects are handed over: the nodes of the split hold the same
    // objects again, and the static copy must hold each mesh once.
    if (cfg::staticLevel == 0)
        return;
    CPRender* render = GetRenderer();
    auto* staticList = render ? render->GetStaticRenderList().As<CPRenderList>() : nullptr;
    if (staticList)
        for (const CPRef& object : root->staticObjects)
            staticList->AddStaticSubtree(object);
}

void CPLevelBranch::Fill(std::span<CPGameObject*> newObjects, size_t newMaterialCount)
{
    objects = newObjects;
    materialCount = newMaterialCount;
    box = CPAxisBox();
    if (objects.empty())
        return;
    box = objects.front()->GetWorldBounds();
    for (size_t i = 1; i < objects.size(); ++i)
        box.Merge(objects[i]->GetWorldBounds());
}

void CPLevelBranch::Subdivide(int32_t depth)
{
    std::vector<CPGameObject*> scratch(objects.size());
    Split(depth, scratch);
    // The root lays its tree out for the view cull while the level loads, not in the first
    // frame that draws it, and brings the static parts' world copies up to date.
    if (depth == 0 && root)
    {
        LayOutForCull();
        for (const CPRef& object : root->staticObjects)
            RefreshWorldCopies(*BranchObject(object));
    }
}

// Splits the node's run of objects in place, the high side first, each side in the order
// the run gave it, and the halves in turn.
void CPLevelBranch::Split(int32_t depth, std::vector<CPGameObject*>& scratch)
{
    if (root)
        root->cullNodes.clear();
    if (objects.empty() || depth >= kMaxDepth)
        return;
    // A node split before keeps its halves.
    if (!children)
        if (const std::optional<SplitChoice> choice = ChooseSplit())
            SplitAt(*choice, scratch);
    if (children)
    {
        children[0].Split(depth + 1, scratch);
        children[1].Split(depth + 1, scratch);
    }
    DeleteAllPending();
}

// At the middle of the objects' centres, across the axis whose halves carry the fewest
// materials; none when every axis leaves a half empty. The halves are only counted.
std::optional<CPLevelBranch::SplitChoice> CPLevelBranch::ChooseSplit() const
{
    CPAxisBox centres;
    centres.min = centres.max = objects.front()->GetWorldBounds().centre;
    for (const CPGameObject* object : objects)
    {
        const plat::Vector3& c = object->GetWorldBounds().centre;
        centres.min = plat::Vec3Minimize(centres.min, c);
        centres.max = plat::Vec3Maximize(centres.max, c);
    }
    centres.UpdateCentre();

    std::optional<SplitChoice> best;
    for (int axis = 0; axis < 3; ++axis)
    {
        const SplitChoice choice{axis, AxisOf(centres.centre, axis)};
        const auto highCount = static_cast<size_t>(std::count_if(
            objects.begin(), objects.end(),
            [&](const CPGameObject* object) { return choice.IsHigh(*object); }));
        if (highCount == 0 || highCount == objects.size())
            continue;
        const size_t highKeys =
            CountMaterialKeys(objects, [&](const CPGameObject& o) { return choice.IsHigh(o); });
        const size_t lowKeys =
            CountMaterialKeys(objects, [&](const CPGameObject& o) { return !choice.IsHigh(o); });
        // A tie keeps the earlier axis.
        if (!best || highKeys + lowKeys < best->highKeys + best->lowKeys)
            best = SplitChoice{axis, choice.middle, highCount, highKeys, lowKeys};
    }
    return best;
}

bool CPLevelBranch::SplitChoice::IsHigh(const CPGameObject& object) const
{
    return AxisOf(object.GetWorldBounds().centre, axis) > middle;
}

void CPLevelBranch::SplitAt(const SplitChoice& choice, std::vector<CPGameObject*>& scratch)
{
    const auto isHigh = [&choice](const CPGameObject* object) { return choice.IsHigh(*object); };
    const auto highEnd = std::copy_if(objects.begin(), objects.end(), scratch.begin(), isHigh);
    std::remove_copy_if(objects.begin(), objects.end(), highEnd, isHigh);
    std::copy(scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(objects.size()),
              objects.begin());
    children = std::make_unique<CPLevelBranch[]>(2);
    children[0].Fill(objects.first(choice.highCount), choice.highKeys);
    children[1].Fill(objects.subspan(choice.highCount), choice.lowKeys);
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
    if (!list || !root)
        return;
    GetRenderer()->submittedObjects += Cull(camera, root->visibleScratch);
    for (const CPGameObject* object : root->visibleScratch)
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
    if (!root)
        return 0;
    if (root->cullNodes.empty())
        LayOutForCull();
    const std::vector<CullNode>& cullNodes = root->cullNodes;
    std::vector<uint32_t>& straddledPlanes = root->straddledPlanes;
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
        const DrawEntry& entry = root->drawOrder[k];
        if (!entry.isStatic)
            visible.push_back(entry.object);
        else if (const CPGameObject* chosen = ChooseDetail(*entry.object, eye))
            visible.push_back(chosen);
    }
}

void CPLevelBranch::LayOutForCull()
{
    root->cullNodes.clear();
    root->cullNodes.reserve(CountNodes());
    root->drawOrder.clear();
    root->drawOrder.reserve(root->objects.size());
    AppendCullNodes(0, root->cullNodes, root->drawOrder);
    uint32_t deepest = 0;
    for (const CullNode& node : root->cullNodes)
        deepest = std::max(deepest, node.depth);
    root->straddledPlanes.assign(deepest + 2, 0);
}

size_t CPLevelBranch::CountNodes() const
{
    return children ? 1 + children[0].CountNodes() + children[1].CountNodes() : 1;
}

void CPLevelBranch::AppendCullNodes(uint32_t depth, std::vector<CullNode>& nodes,
                                    std::vector<DrawEntry>& order) const
{
    const size_t at = nodes.size();
    nodes.push_back({box.min, box.max, 0, static_cast<uint32_t>(order.size()), 0, depth});
    if (children)
    {
        children[0].AppendCullNodes(depth + 1, nodes, order);
        children[1].AppendCullNodes(depth + 1, nodes, order);
    }
    else
    {
        for (const CPGameObject* object : objects)
            if (!object->IsStatic())
                order.push_back({object, false});
        for (const CPGameObject* object : objects)
            if (object->IsStatic())
                order.push_back({object, true});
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
    if (children)
    {
        const bool first = children[0].TraceSegment(query);
        const bool second = children[1].TraceSegment(query);
        return first || second;
    }
    bool hit = false;
    for (CPGameObject* object : objects)
        if (object->Pick(query))
            hit = true;
    return hit;
}

void CPLevelBranch::QuerySphere(const plat::Vector3& centre, float radius,
                                std::vector<CPRef>& found)
{
    if (!box.IntersectsSphere(centre, radius))
        return;
    if (children)
    {
        children[0].QuerySphere(centre, radius, found);
        children[1].QuerySphere(centre, radius, found);
        return;
    }
    for (CPGameObject* object : objects)
        if (object->GetCollisionBounds().IntersectsSphere(centre, radius))
            found.emplace_back(object);
}

void CPLevelBranch::DeactivateDynamicObjects()
{
    for (const CPRef& object : GetDynamicObjects())
        BranchObject(object)->Deactivate();
}
