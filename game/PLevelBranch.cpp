#include "game/PLevelBranch.h"

#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderable.h"
#include "core/PGameObject.h"
#include "core/PRayQuery.h"
#include "core/PSettings.h"
#include "game/PDoomedObjects.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace
{
CPGameObject* BranchObject(const CPRef& ref)
{
    return ref.As<CPGameObject>();
}

uintptr_t MaterialKey(const CPRef& material)
{
    return reinterpret_cast<uintptr_t>(material.Get());
}

// The material keys of the static mesh parts of the object's subtree: each part's material's
// and, for a shadow caster, its linked material's (casters without one share the key 0).
template <class Add> void ForEachMaterialKey(const CPGameObject& object, const Add& add)
{
    if (object.IsStatic() && object.GetDrawableKind() == CPGameObject::kMeshNode)
    {
        if (auto* part = dynamic_cast<IPRenderable*>(object.GetDrawable().Get()))
            add(MaterialKey(part->GetMaterial()));
        if (object.CastsShadow())
            add(MaterialKey(object.GetLinkedMaterial()));
    }
    for (const CPRef& child : object.GetChildren())
        if (const CPGameObject* part = BranchObject(child))
            ForEachMaterialKey(*part, add);
}

// How many distinct material keys the objects' subtrees carry.
size_t CountMaterialKeys(std::span<CPGameObject* const> objects)
{
    std::unordered_set<uintptr_t> keys;
    for (const CPGameObject* object : objects)
        ForEachMaterialKey(*object, [&keys](uintptr_t key) { keys.insert(key); });
    return keys.size();
}

// The box around the objects' boxes; one object's box as it is. Merge would update the
// centre after each box: once, from the same extremes, gives the same centre.
template <class Objects, class ObjectOf> CPAxisBox BoundsOf(const Objects& run, ObjectOf objectOf)
{
    CPAxisBox box = objectOf(run.front()).GetWorldBounds();
    for (size_t i = 1; i < run.size(); ++i)
        box.MergeExtremes(objectOf(run[i]).GetWorldBounds());
    if (run.size() > 1)
        box.UpdateCentre();
    return box;
}

float AxisOf(const plat::Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Where a node's objects divide: those whose centre lies past the middle on the axis make
// the high side.
struct SplitChoice
{
    int axis = 0;
    float middle = 0.0f;
    size_t highCount = 0;

    bool IsHigh(const plat::Vector3& centre) const { return AxisOf(centre, axis) > middle; }
};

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

// Each object's material keys are found once, as small numbers, so that counting the keys
// of a side is a pass over numbers instead of over the objects' parts.
class CPLevelBranch::SplitWork
{
  public:
    struct Item
    {
        CPGameObject* object;
        plat::Vector3 centre; // of the object's box
        uint32_t firstKey;    // the object's keys are keys[firstKey, endKey)
        uint32_t endKey;
    };

    explicit SplitWork(std::span<CPGameObject* const> objects)
    {
        std::unordered_map<uintptr_t, uint32_t> numbers;
        items.reserve(objects.size());
        for (CPGameObject* object : objects)
        {
            const auto firstKey = static_cast<uint32_t>(keys.size());
            ForEachMaterialKey(*object,
                               [&](uintptr_t key)
                               {
                                   const auto number = static_cast<uint32_t>(numbers.size());
                                   keys.push_back(numbers.try_emplace(key, number).first->second);
                               });
            items.push_back({object, object->GetWorldBounds().centre, firstKey,
                             static_cast<uint32_t>(keys.size())});
        }
        lastCounted.assign(numbers.size(), 0);
        scratch.resize(items.size());
    }

    std::span<Item> Run(uint32_t first, uint32_t count)
    {
        return std::span<Item>(items).subspan(first, count);
    }

    // At the middle of the objects' centres, across the axis whose halves carry the fewest
    // materials; none when every axis leaves a half empty. The halves are only counted.
    std::optional<SplitChoice> ChooseSplit(std::span<const Item> run);
    // Moves the items of the high side before the others, each side in the order it had.
    void Split(std::span<Item> run, const SplitChoice& choice);

    std::vector<Item> items;

  private:
    // How many distinct keys the items that `counts` picks carry.
    template <class Pick> size_t CountKeys(std::span<const Item> run, const Pick& counts)
    {
        ++pass;
        size_t distinct = 0;
        for (const Item& item : run)
        {
            if (!counts(item))
                continue;
            for (uint32_t k = item.firstKey; k < item.endKey; ++k)
                if (lastCounted[keys[k]] != pass)
                {
                    lastCounted[keys[k]] = pass;
                    ++distinct;
                }
        }
        return distinct;
    }

    std::vector<uint32_t> keys;
    // Per key, the count that last met it.
    std::vector<uint32_t> lastCounted;
    uint32_t pass = 0;
    std::vector<Item> scratch;
};

std::optional<SplitChoice> CPLevelBranch::SplitWork::ChooseSplit(std::span<const Item> run)
{
    CPAxisBox centres;
    centres.min = centres.max = run.front().centre;
    for (const Item& item : run)
    {
        centres.min = plat::Vec3Minimize(centres.min, item.centre);
        centres.max = plat::Vec3Maximize(centres.max, item.centre);
    }
    centres.UpdateCentre();

    std::optional<SplitChoice> best;
    size_t bestKeys = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        SplitChoice choice{axis, AxisOf(centres.centre, axis)};
        const auto isHigh = [&choice](const Item& item) { return choice.IsHigh(item.centre); };
        choice.highCount = static_cast<size_t>(std::count_if(run.begin(), run.end(), isHigh));
        if (choice.highCount == 0 || choice.highCount == run.size())
            continue;
        const size_t keyCount = CountKeys(run, isHigh) +
                                CountKeys(run, [&](const Item& item) { return !isHigh(item); });
        // A tie keeps the earlier axis.
        if (!best || keyCount < bestKeys)
        {
            best = choice;
            bestKeys = keyCount;
        }
    }
    return best;
}

void CPLevelBranch::SplitWork::Split(std::span<Item> run, const SplitChoice& choice)
{
    const auto isHigh = [&choice](const Item& item) { return choice.IsHigh(item.centre); };
    const auto highEnd = std::copy_if(run.begin(), run.end(), scratch.begin(), isHigh);
    std::remove_copy_if(run.begin(), run.end(), highEnd, isHigh);
    std::copy(scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(run.size()), run.begin());
}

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

    const CPAxisBox box = objects.empty() ? CPAxisBox()
                                          : BoundsOf(objects, [](const CPGameObject* object)
                                                     -> const CPGameObject& { return *object; });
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
        SplitWork work(objects);
        AppendSubtree(0, static_cast<uint32_t>(objects.size()), depth, depth, work);
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i] = work.items[i].object;
        LayOutDrawOrder();
    }
    DeletePendingObjects();
    // The tree brings the static parts' world copies up to date while the level loads, not
    // in the first frame that draws them.
    for (const CPRef& object : staticObjects)
        RefreshWorldCopies(*BranchObject(object));
}

void CPLevelBranch::AppendSubtree(uint32_t first, uint32_t count, int32_t depth,
                                  int32_t rootDepth, SplitWork& work)
{
    const std::span<SplitWork::Item> run = work.Run(first, count);
    const CPAxisBox box = BoundsOf(
        run, [](const SplitWork::Item& item) -> const CPGameObject& { return *item.object; });
    const size_t at = nodes.size();
    nodes.push_back(Node{box, 0, first, count, static_cast<uint32_t>(depth - rootDepth)});

    const std::optional<SplitChoice> choice =
        depth < kMaxDepth ? work.ChooseSplit(run) : std::nullopt;
    if (choice)
    {
        work.Split(run, *choice);
        const auto high = static_cast<uint32_t>(choice->highCount);
        AppendSubtree(first, high, depth + 1, rootDepth, work);
        AppendSubtree(first + high, count - high, depth + 1, rootDepth, work);
    }
    nodes[at].next = static_cast<uint32_t>(nodes.size());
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
