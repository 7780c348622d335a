#pragma once

#include "core/PAxisBox.h"
#include "core/PObject.h"

#include <cstdint>
#include <span>
#include <vector>

class CPGameObject;
class CPPerspectiveCamera;
class CPRenderList;
struct CPRayQuery;

// The level's spatial tree. The level hands it all its scene objects once while it loads;
// the tree splits them in two, node by node, choosing for each split the axis whose halves
// carry the fewest distinct materials. Each frame the walk hands the objects of the leaves in
// view to the render list, with a level of detail by distance; the level's segment and
// sphere queries descend it instead of testing every object. The nodes lie in one array in
// pre-order, each followed by its subtree, the high side of a split before the low side.
class CPLevelBranch : public IPObject
{
  public:
    // A run of one-sided splits (objects spaced ever closer together) would otherwise recurse
    // once per object; below this depth a node stays a leaf.
    static constexpr int32_t kMaxDepth = 48;

    struct Node
    {
        CPAxisBox box; // of the node's objects
        uint32_t next; // the index past the node's subtree
        // The node's objects: the leaves' objects of its subtree, a run of GetObjects().
        uint32_t first;
        uint32_t count;
        uint32_t depth; // below the root
    };

    CPLevelBranch();
    ~CPLevelBranch() override;

    int32_t GetByteSize() const override { return 160; }
    std::string GetTypeName() const override { return "CPLevelBranch"; }

    // The objects of the whole level, making a tree of one leaf: the box, materials and
    // static and dynamic lists. In the static mode (setting "static") the static objects'
    // geometry goes to the static render list here, once for the whole tree.
    void SetObjects(std::vector<CPRef> objects);
    // Splits the leaf of all objects down to the depth limit, the root standing at `depth`;
    // a tree split before keeps its nodes.
    void Subdivide(int32_t depth);
    // Hands the objects of the visible leaves to the renderer's render list.
    void Render(const CPPerspectiveCamera& camera);
    // The view cull alone: fills `visible` with what Render hands over, in the same order (each
    // leaf's dynamic objects, then its static ones at their level of detail), and answers how
    // many objects the leaves in view hold.
    int32_t Cull(const CPPerspectiveCamera& camera, std::vector<const CPGameObject*>& visible);
    // Picks every object of the leaves the segment reaches; each hit shortens the query.
    bool TraceSegment(CPRayQuery& query);
    // Appends every object of the leaves the sphere reaches whose subtree box it meets.
    void QuerySphere(const plat::Vector3& centre, float radius, std::vector<CPRef>& found);
    void DeactivateDynamicObjects();

    const CPAxisBox& GetBox() const;
    std::span<const Node> GetNodes() const { return nodes; }
    bool IsLeaf(size_t node) const { return nodes[node].next == node + 1; }
    // A split node's children are the node after it and this one.
    size_t SecondChild(size_t node) const { return nodes[node + 1].next; }
    // Every object; once the tree is split, in the order of its leaves, each leaf's in the
    // order they were given.
    std::span<CPGameObject* const> GetObjects() const { return objects; }
    std::span<CPGameObject* const> GetObjects(const Node& node) const;
    // The static and dynamic objects in the order given.
    const std::vector<CPRef>& GetStaticObjects() const { return staticObjects; }
    const std::vector<CPRef>& GetDynamicObjects() const { return dynamicObjects; }
    // How many distinct materials (identities with all the bits of their addresses) the
    // objects carry.
    size_t GetMaterialCount() const { return materialCount; }

  private:
    // One object of a leaf, in the walk's order.
    struct DrawEntry
    {
        const CPGameObject* object;
        bool isStatic;
    };
    // The objects with their materials while the tree is split.
    class SplitWork;

    // Appends the node of the run of objects, then the subtrees of its halves.
    void AppendSubtree(uint32_t first, uint32_t count, int32_t depth, int32_t rootDepth,
                       SplitWork& work);
    void LayOutDrawOrder();
    void TakeRun(const Node& node, const plat::Vector3& eye,
                 std::vector<const CPGameObject*>& visible) const;
    static void RefreshWorldCopies(const CPGameObject& object);
    static const CPGameObject* ChooseDetail(const CPGameObject& object,
                                            const plat::Vector3& eye);

    // Split in place: each node's objects are one run of it.
    std::vector<CPGameObject*> objects;
    std::vector<CPRef> dynamicObjects;
    std::vector<CPRef> staticObjects;
    size_t materialCount = 0;
    std::vector<Node> nodes;
    // The leaves' objects in walk order, so that a node wholly in view takes one run of them.
    std::vector<DrawEntry> drawOrder;
    // Per depth, the frustum planes that the node last entered there straddles (a bit each).
    std::vector<uint32_t> straddledPlanes;
    std::vector<const CPGameObject*> visibleScratch; // reused by Render frame after frame
};
