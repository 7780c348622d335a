#include "game/PLevelBranch.h"

#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderable.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PRayQuery.h"
#include "core/PSettings.h"

#include <algorithm>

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

// True when the whole box lies inside every frustum plane: then so does every box of the
// nodes below, which hold some of the same objects.
bool WhollyInFrustum(const CPPerspectiveCamera& camera, const CPAxisBox& box)
{
    for (const plat::Plane& p : camera.frustum)
    {
        // The corner least along the plane's normal.
        const float x = p.a > 0.0f ? box.min.x : box.max.x;
        const float y = p.b > 0.0f ? box.min.y : box.max.y;
        const float z = p.c > 0.0f ? box.min.z : box.max.z;
        if (!(p.a * x + p.b * y + p.c * z + p.d > 0.0f))
            return false;
    }
    return true;
}

CPRenderList* FrameList()
{
    CPRender* render = GetRenderer();
    return render ? render->GetRenderList().As<CPRenderList>() : nullptr;
}
} // namespace

CPLevelBranch::CPLevelBranch()
{
    materialKeys.reserve(100);
}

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
    objects = std::move(newObjects);
    if (objects.empty())
        return;

    box = BranchObject(objects.front())->GetWorldBounds();
    for (size_t i = 1; i < objects.size(); ++i)
        box.Merge(BranchObject(objects[i])->GetWorldBounds());

    for (const CPRef& object : objects)
    {
        std::vector<CPRef> subtree;
        BranchObject(object)->CollectObjects(subtree);
        for (const CPRef& part : subtree)
            AddMaterialKeys(*BranchObject(part));
    }

    for (const CPRef& object : objects)
        (BranchObject(object)->IsStatic() ? staticObjects : dynamicObjects).push_back(object);
}

void CPLevelBranch::AddMaterialKeys(CPGameObject& object)
{
    if (!object.IsStatic() || object.GetDrawableKind() != CPGameObject::kMeshNode)
        return;
    if (auto* part = dynamic_cast<IPRenderable*>(object.GetDrawable().Get()))
        materialKeys.insert(MaterialKey(part->GetMaterial()));
    // The material the object takes when it burns; objects without one share the key 0.
    materialKeys.insert(MaterialKey(object.GetFlameMaterial()));
}

void CPLevelBranch::Subdivide(int32_t depth)
{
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

    size_t bestCount = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float split = AxisOf(centres.centre, axis);
        std::vector<CPRef> high;
        std::vector<CPRef> low;
        for (const CPRef& object : objects)
            (AxisOf(BranchObject(object)->GetWorldBounds().centre, axis) > split ? high : low)
                .push_back(object);
        if (high.empty() || low.empty())
            continue;

        auto first = std::make_unique<CPLevelBranch>();
        auto second = std::make_unique<CPLevelBranch>();
        first->Fill(std::move(high));
        second->Fill(std::move(low));
        const size_t count = first->materialKeys.size() + second->materialKeys.size();
        // A tie keeps the earlier axis.
        if (!firstChild || count < bestCount)
        {
            firstChild = std::move(first);
            secondChild = std::move(second);
            bestCount = count;
        }
    }

    if (firstChild)
    {
        firstChild->Subdivide(depth + 1);
        secondChild->Subdivide(depth + 1);
    }
    DeleteAllPending();
}

void CPLevelBranch::Render(const CPPerspectiveCamera& camera)
{
    CPRenderList* list = FrameList();
    if (!list)
        return;
    // Levels of detail are chosen by the distance from the main view, whichever view walks.
    const plat::Vector3& eye = CurrentCamera ? CurrentCamera->eye : camera.eye;
    Walk(camera, *list, eye, GetRenderer()->submittedObjects, false);
}

// The list, the eye and the counter are looked up once for the whole walk, not per leaf.
// Below a node wholly in view no box is tested again; the leaves are still visited in the
// same order, so the render list sees the same objects in the same order.
void CPLevelBranch::Walk(const CPPerspectiveCamera& camera, CPRenderList& list,
                         const plat::Vector3& eye, int32_t& submitted, bool inView) const
{
    if (!inView)
    {
        if (!camera.BoxInFrustum(box.min, box.max))
            return;
        inView = firstChild && WhollyInFrustum(camera, box);
    }
    if (firstChild)
    {
        firstChild->Walk(camera, list, eye, submitted, inView);
        secondChild->Walk(camera, list, eye, submitted, inView);
        return;
    }
    submitted += static_cast<int32_t>(objects.size());
    for (const CPRef& object : dynamicObjects)
        list.AddSubtree(*BranchObject(object));
    for (const CPRef& object : staticObjects)
        if (const CPGameObject* chosen = ChooseDetail(*BranchObject(object), eye))
            list.AddSubtree(*chosen);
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
