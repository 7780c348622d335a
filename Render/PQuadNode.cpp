/*
 * Sorts game objects into a quadtree by position and, for a given camera, passes the ones worth
 * drawing to the render list. Build splits the area from the top down, then sets each node's
 * bounds from the bottom up, so they cover the objects' boxes and not just their positions.
 * Collect walks down from the root, testing bounds against the frustum until a node is wholly in
 * view, and applies the distance limit at the leaves. Objects that fit no quadrant stay in the
 * outside list of the node that could not place them and are tested one by one.
 */
#include "Render/PQuadNode.h"

#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "platform/memory/PhysicalMemory.h"

#include <algorithm>

namespace
{
const CPGameObject* AsObject(const CPRef& object)
{
    return dynamic_cast<const CPGameObject*>(object.Get());
}

bool InsideClosed(const CPAxisBox& box, const plat::Vector3& p)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y &&
           p.z >= box.min.z && p.z <= box.max.z;
}

// How much of a box the view sees. Partly answers what BoxInFrustum answers true for;
// Whole means all eight corners lie inside every plane.
enum class Sight
{
    None,
    Partly,
    Whole
};

Sight SightOf(const CPPerspectiveCamera& camera, const CPAxisBox& box)
{
    bool seen = true;
    bool whole = true;
    // For a plane that keeps x > 0, a box from x = -1 to 2 has its furthest corner at 2 and its
    // nearest at -1: seen but not whole, hence Partly.
    for (const plat::Plane& p : camera.frustum)
    {
        // The corner furthest along the normal decides whether any of the box is inside the
        // plane; the nearest one whether all of it is. The sums are those of BoxInFrustum.
        const plat::Vector3 furthest{p.a > 0.0f ? box.max.x : box.min.x,
                                     p.b > 0.0f ? box.max.y : box.min.y,
                                     p.c > 0.0f ? box.max.z : box.min.z};
        const plat::Vector3 nearest{p.a > 0.0f ? box.min.x : box.max.x,
                                    p.b > 0.0f ? box.min.y : box.max.y,
                                    p.c > 0.0f ? box.min.z : box.max.z};
        seen &= p.a * furthest.x + p.b * furthest.y + p.c * furthest.z + p.d > 0.0f;
        whole &= p.a * nearest.x + p.b * nearest.y + p.c * nearest.z + p.d > 0.0f;
    }
    return !seen ? Sight::None : whole ? Sight::Whole : Sight::Partly;
}

CPRenderList* CurrentRenderList()
{
    CPRender* render = GetRenderer();
    return render ? render->GetRenderList().As<CPRenderList>() : nullptr;
}
} // namespace

// Counts the node and its bounds record only; the storage behind the object vectors comes on top.
const uint64_t CPQuadNode::kBytesPerNode = sizeof(CPQuadNode) + sizeof(CPAxisBox) + 2 * 16;

int32_t CPQuadNode::LeafDepth()
{
    // Each level has four times the nodes of the one above: a depth whose nodes the memory
    // cannot hold would exhaust it while the level loads.
    static const int32_t deepest = [] {
        const uint64_t memory = plat::PhysicalMemoryBytes();
        // An unknown memory size, reported as 0, sets no practical limit. The division by
        // kBytesPerNode keeps the node counts far enough below the 64-bit limit that the sums in
        // DeepestDepthFitting cannot overflow.
        return DeepestDepthFitting(memory > 0 ? memory : UINT64_MAX);
    }();
    return std::clamp(cfg::quadlevels, 0, deepest);
}

int32_t CPQuadNode::DeepestDepthFitting(uint64_t memoryBytes)
{
    const uint64_t mostNodes = memoryBytes / kBytesPerNode;
    int32_t depth = 0;
    uint64_t nodes = 1;
    uint64_t deepestLevel = 1;
    // Adds a level only if the whole of it fits. With room for 30 nodes, 1 + 4 = 5 and 5 + 16 = 21
    // fit but 21 + 64 = 85 does not, so the depth is 2.
    while (nodes + deepestLevel * 4 <= mostNodes)
    {
        deepestLevel *= 4;
        nodes += deepestLevel;
        ++depth;
    }
    return depth;
}

void CPQuadNode::SetBounds(const plat::Vector3& centre, const plat::Vector3& halfExtents)
{
    bounds = std::make_unique<CPAxisBox>();
    bounds->min = centre - halfExtents;
    bounds->max = centre + halfExtents;
    bounds->halfExtents = halfExtents;
    bounds->centre = centre;
}

// A node with an index out of range is not stored and is deleted when the call returns. A stored
// node needs bounds of its own, since the walk reads them without a check.
void CPQuadNode::SetChild(int32_t index, std::unique_ptr<CPQuadNode> node)
{
    if (index >= 0 && index < 4)
        children[size_t(index)] = std::move(node);
    boundsHoldChildren = false;
}

void CPQuadNode::AddObject(CPRef object)
{
    // Only game objects are kept, so the walk needs no check per object and frame.
    if (AsObject(object))
        objects.push_back(object);
}

void CPQuadNode::Build(const std::vector<CPRef>& list, int32_t depth)
{
    if (!bounds)
        SetBounds({}, {});
    std::vector<CPRef> placeable;
    for (const CPRef& object : list)
        if (AsObject(object))
            placeable.push_back(object);

    if (depth >= LeafDepth())
    {
        for (const CPRef& object : placeable)
            AddObject(object);
        // The leaf's box becomes the union of its objects' world bounds, which may reach beyond
        // the quadrant. An empty leaf keeps the quadrant's box.
        if (!objects.empty())
        {
            CPAxisBox merged = AsObject(objects.front())->GetWorldBounds();
            for (size_t i = 1; i < objects.size(); ++i)
                merged.Merge(AsObject(objects[i])->GetWorldBounds());
            *bounds = merged;
        }
        return;
    }

    const plat::Vector3 c = bounds->centre;
    const plat::Vector3 h = bounds->halfExtents;
    const float qx = h.x / 2.0f;
    const float qy = h.y / 2.0f;
    const plat::Vector3 quarter{qx, qy, h.z};
    // The order decides who gets a point on a dividing line, as the first closed box wins: the
    // exact centre goes to quadrant 0, and a point on the line x = c.x above c.y goes to quadrant
    // 1, not 3.
    const plat::Vector3 centres[4] = {{c.x - qx, c.y - qy, c.z},
                                      {c.x + qx, c.y + qy, c.z},
                                      {c.x + qx, c.y - qy, c.z},
                                      {c.x - qx, c.y + qy, c.z}};
    std::array<std::unique_ptr<CPQuadNode>, 4> made;
    for (size_t q = 0; q < 4; ++q)
    {
        made[q] = std::make_unique<CPQuadNode>();
        made[q]->SetBounds(centres[q], quarter);
    }

    std::array<std::vector<CPRef>, 4> shares;
    for (const CPRef& object : placeable)
    {
        const plat::Vector3& p = AsObject(object)->GetPosition();
        auto inside =
            std::find_if(made.begin(), made.end(),
                         [&](const auto& node) { return node->bounds->ContainsPoint(p); });
        // On a dividing line: the first quadrant that holds the point on its edge.
        if (inside == made.end())
            inside = std::find_if(made.begin(), made.end(),
                                  [&](const auto& node) { return InsideClosed(*node->bounds, p); });
        if (inside == made.end())
            outside.push_back(object);
        else
            shares[size_t(inside - made.begin())].push_back(object);
    }

    // The children must be built before the merge below, because building changes their bounds.
    for (size_t q = 0; q < 4; ++q)
        made[q]->Build(shares[q], depth + 1);
    CPAxisBox merged = *made[0]->bounds;
    for (size_t q = 1; q < 4; ++q)
        merged.Merge(*made[q]->bounds);
    *bounds = merged;
    for (size_t q = 0; q < 4; ++q)
        SetChild(int32_t(q), std::move(made[q]));
    // Must follow the SetChild calls, each of which clears the flag.
    boundsHoldChildren = true;
}

void CPQuadNode::Collect(const CPPerspectiveCamera& camera)
{
    CPRender* render = GetRenderer();
    // A list is found only through a renderer, so render is not null inside this branch. The
    // root's own bounds are not tested; passing false makes the walk test its children.
    if (CPRenderList* list = CurrentRenderList())
        CollectInto(camera, *render, *list, false);
}

void CPQuadNode::CollectInto(const CPPerspectiveCamera& camera, CPRender& render,
                             CPRenderList& list, bool wholeInView)
{
    for (const auto& child : children)
    {
        if (!child)
            continue;
        // Where the children's bounds lie within this node's, a node wholly in view has
        // everything below it in view, and the tests that would say so are skipped.
        const Sight sight =
            wholeInView && boundsHoldChildren ? Sight::Whole : SightOf(camera, *child->bounds);
        if (sight != Sight::None)
            child->CollectInto(camera, render, list, sight == Sight::Whole);
    }

    // These objects are not part of the node's merged bounds, so each is tested even when the node
    // is wholly in view.
    for (const CPRef& object : outside)
    {
        const CPAxisBox& box = AsObject(object)->GetWorldBounds();
        if (!camera.BoxInFrustum(box.min, box.max))
            continue;
        ++render.submittedObjects;
        list.AddSubtree(object);
    }

    const bool hasChild =
        std::any_of(children.begin(), children.end(), [](const auto& c) { return c != nullptr; });
    if (!hasChild && !objects.empty())
        CollectLeaf(camera, render, list);
}

void CPQuadNode::CollectLeaf(const CPPerspectiveCamera& camera, CPRender& render,
                             CPRenderList& list)
{
    const plat::Vector3 v = bounds->centre - camera.eye;
    const int64_t distance = cfg::distance;
    // Compares squares, which saves a root; a leaf exactly at the limit is dropped. The product is
    // formed in 64 bits because a distance of 50000 squares to 2500000000, more than 32 signed
    // bits hold.
    if (double(plat::Vec3Dot(v, v)) >= double(distance * distance))
        return;
    render.submittedObjects += int32_t(objects.size());
    for (const CPRef& object : objects)
        list.AddSubtree(*object.As<CPGameObject>());
    render.submittedObjects += int32_t(singleObjects.size());
    for (const CPRef& object : singleObjects)
        list.AddObject(object);
}
