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

const CPAxisBox kNoBox;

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

const CPAxisBox& CPLevelBranch::GetBox() const
{
    return nodes.empty() ? kNoBox : nodes.front().box;
}

std::span<CPGameObject* const> CPLevelBranch::GetObjects(const Node& node) const
{
    return std::span<CPGameObject* const>(objects).subspan(node.first, node.count);
}

void CPLevelBranch::SetObjects(std::vector<CPRef> newObjects)
{
    // Only scene objects take part; the nodes trust what the tree was given.
    objects.clear();
    dynamicObjects.clear();
    staticObjects.clear();
    for (const CPRef& object : newObjects)
        if (auto* sceneObject = dynamic_cast<CPGameObject*>(object.Get()))
            objects.push_back(sceneObject);
    for (CPGameObject* object : objects)
        (object->IsStatic() ? staticObjects : dynamicObjects).emplace_back(object);
    materialCount = CountMaterialKeys(objects);

    CPAxisBox box;
    if (!objects.empty())
    {
        box = objects.front()->GetWorldBounds();
        for (size_t i = 1; i < objects.size(); ++i)
            box.Merge(objects[i]->GetWorldBounds());
    }
    nodes.assign(1, Node{box, 1, 0, static_cast<uint32_t>(objects.size()), 0});
    LayOutDrawOrder();

    // Only the whole level's objects are handed over: the static copy must hold each mesh
    // once.
    if (cfg::staticLevel == 0)
        return;
    CPRender* render = GetRenderer();
    auto* staticList = render ? render->GetStaticRenderList().As<CPRenderList>() : nullptr;
    if (staticList)
        for (const CPRef& object : staticObjects)
            staticList->AddStaticSubtree(object);
}

void CPLevelBranch::Subdivide(int32_t depth)
{
    if (objects.empty() || depth >= kMaxDepth)
        return;
    if (nodes.size() == 1)
    {
        nodes.clear();
        // Each split leaves both sides a node: at most one node fewer than twice the objects.
        nodes.reserve(2 * objects.size() - 1);
        std::vector<CPGameObject*> scratch(objects.size());
        AppendSubtree(0, static_cast<uint32_t>(objects.size()), depth, depth, scratch);
        LayOutDrawOrder();
    }
    DeleteAllPending();
    // The tree brings the static parts' world copies up to date while the level loads, not
    // in the first frame that draws them.
    for (const CPRef& object : staticObjects)
        RefreshWorldCopies(*BranchObject(object));
}

void CPLevelBranch::AppendSubtree(uint32_t first, uint32_t count, int32_t depth,
                                  int32_t rootDepth, std::vector<CPGameObject*>& scratch)
{
    const std::span<CPGameObject*> run = std::span<CPGameObject*>(objects).subspan(first, count);
    CPAxisBox box = run.front()->GetWorldBounds();
    for (size_t i = 1; i < run.size(); ++i)
        box.Merge(run[i]->GetWorldBounds());
    const size_t at = nodes.size();
    nodes.push_back(Node{box, 0, first, count, static_cast<uint32_t>(depth - rootDepth)});

    const std::optional<SplitChoice> choice =
        depth < kMaxDepth ? ChooseSplit(run) : std::nullopt;
    if (choice)
    {
        SplitRun(run, *choice, scratch);
        const auto high = static_cast<uint32_t>(choice->highCount);
        AppendSubtree(first, high, depth + 1, rootDepth, scratch);
        AppendSubtree(first + high, count - high, depth + 1, rootDepth, scratch);
    }
    nodes[at].next = static_cast<uint32_t>(nodes.size());
}

// At the middle of the objects' centres, across the axis whose halves carry the fewest
// materials; none when every axis leaves a half empty. The halves are only counted.
std::optional<CPLevelBranch::SplitChoice>
CPLevelBranch::ChooseSplit(std::span<CPGameObject* const> run) const
{
    CPAxisBox centres;
    centres.min = centres.max = run.front()->GetWorldBounds().centre;
    for (const CPGameObject* object : run)
    {
        const plat::Vector3& c = object->GetWorldBounds().centre;
        centres.min = plat::Vec3Minimize(centres.min, c);
        centres.max = plat::Vec3Maximize(centres.max, c);
    }
    centres.UpdateCentre();

    std::optional<SplitChoice> best;
    size_t bestKeys = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        SplitChoice choice{axis, AxisOf(centres.centre, axis)};
        const auto isHigh = [&choice](const CPGameObject& object) { return choice.IsHigh(object); };
        choice.highCount = static_cast<size_t>(std::count_if(
            run.begin(), run.end(), [&](const CPGameObject* object) { return isHigh(*object); }));
        if (choice.highCount == 0 || choice.highCount == run.size())
            continue;
        const size_t keys =
            CountMaterialKeys(run, isHigh) +
            CountMaterialKeys(run, [&](const CPGameObject& object) { return !isHigh(object); });
        // A tie keeps the earlier axis.
        if (!best || keys < bestKeys)
        {
            best = choice;
            bestKeys = keys;
        }
    }
    return best;
}

bool CPLevelBranch::SplitChoice::IsHigh(const CPGameObject& object) const
{
    return AxisOf(object.GetWorldBounds().centre, axis) > middle;
}

void CPLevelBranch::SplitRun(std::span<CPGameObject*> run, const SplitChoice& choice,
                             std::vector<CPGameObject*>& scratch)
{
    const auto isHigh = [&choice](const CPGameObject* object) { return choice.IsHigh(*object); };
    const auto highEnd = std::copy_if(run.begin(), run.end(), scratch.begin(), isHigh);
    std::remove_copy_if(run.begin(), run.end(), highEnd, isHigh);
    std::copy(scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(run.size()), run.begin());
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
    // Levels of detail are chosen by the distance from the main view, whichever view walks.
    const plat::Vector3& eye = CurrentCamera ? CurrentCamera->eye : camera.eye;
    int32_t submitted = 0;
    if (!straddledPlanes.empty())
        straddledPlanes[0] = kAllPlanes;
    for (size_t i = 0; i < nodes.size();)
    {
        const Node& node = nodes[i];
        const uint32_t straddled = StraddledPlanes(camera.frustum, straddledPlanes[node.depth],
                                                   node.box.min, node.box.max);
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

void CPLevelBranch::TakeRun(const Node& node, const plat::Vector3& eye,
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

// Each leaf's dynamic objects, then its static ones.
void CPLevelBranch::LayOutDrawOrder()
{
    drawOrder.clear();
    drawOrder.reserve(objects.size());
    uint32_t deepest = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        deepest = std::max(deepest, nodes[i].depth);
        if (!IsLeaf(i))
            continue;
        for (const bool isStatic : {false, true})
            for (const CPGameObject* object : GetObjects(nodes[i]))
                if (object->IsStatic() == isStatic)
                    drawOrder.push_back({object, isStatic});
    }
    straddledPlanes.assign(deepest + 2, 0);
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

// The queries visit the nodes in pre-order, each subtree the box test lets in.
bool CPLevelBranch::TraceSegment(CPRayQuery& query)
{
    bool hit = false;
    for (size_t i = 0; i < nodes.size();)
    {
        const Node& node = nodes[i];
        if (!node.box.IntersectsSegment(query.start, query.direction, query.distance))
        {
            i = node.next;
            continue;
        }
        if (IsLeaf(i))
            for (CPGameObject* object : GetObjects(node))
                if (object->Pick(query))
                    hit = true;
        ++i;
    }
    return hit;
}

void CPLevelBranch::QuerySphere(const plat::Vector3& centre, float radius,
                                std::vector<CPRef>& found)
{
    for (size_t i = 0; i < nodes.size();)
    {
        const Node& node = nodes[i];
        if (!node.box.IntersectsSphere(centre, radius))
        {
            i = node.next;
            continue;
        }
        if (IsLeaf(i))
            for (CPGameObject* object : GetObjects(node))
                if (object->GetCollisionBounds().IntersectsSphere(centre, radius))
                    found.emplace_back(object);
        ++i;
    }
}

void CPLevelBranch::DeactivateDynamicObjects()
{
    for (const CPRef& object : dynamicObjects)
        BranchObject(object)->Deactivate();
}
