#pragma once

#include "core/PAxisBox.h"
#include "core/PObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CPGameObject;
class CPPerspectiveCamera;
class CPRenderList;
struct CPRayQuery;

// A node of the level's spatial tree. The level hands the root all its scene objects once
// while it loads; the tree splits them in two, node by node, choosing for each split the
// axis whose halves carry the fewest distinct materials. Each frame the walk hands the
// objects of the leaves in view to the render list, with a level of detail by distance; the
// level's segment and sphere queries descend it instead of testing every object.
class CPLevelBranch : public IPObject
{
  public:
    // A run of one-sided splits (objects spaced ever closer together) would otherwise recurse
    // once per object; below this depth a node stays a leaf.
    static constexpr int32_t kMaxDepth = 48;

    CPLevelBranch();
    ~CPLevelBranch() override;

    int32_t GetByteSize() const override { return 160; }
    std::string GetTypeName() const override { return "CPLevelBranch"; }

    // The objects of the whole level, given to the root: the box, materials and static and
    // dynamic lists. In the static mode (setting "static") the static objects' geometry goes
    // to the static render list here, once for the whole tree.
    void SetObjects(std::vector<CPRef> objects);
    void Subdivide(int32_t depth);
    // The walk is the root's: a node below it draws and culls nothing.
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

    const CPAxisBox& GetBox() const { return box; }
    CPLevelBranch* GetFirstChild() const { return children ? &children[0] : nullptr; }
    CPLevelBranch* GetSecondChild() const { return children ? &children[1] : nullptr; }
    // The node's objects; once the tree is split, in the order of its leaves.
    std::span<CPGameObject* const> GetObjects() const { return objects; }
    // The whole level's static and dynamic objects in the order given; only the root holds
    // them.
    const std::vector<CPRef>& GetStaticObjects() const;
    const std::vector<CPRef>& GetDynamicObjects() const;
    size_t GetMaterialCount() const { return materialCount; }

  private:
    // One object of a leaf, in the walk's order.
    struct DrawEntry
    {
        const CPGameObject* object;
        bool isStatic;
    };
    // A node of the subtree in pre-order, its children following it: `next` is the index past
    // its subtree, and its leaves' objects are the entries [first, first + count).
    struct CullNode
    {
        plat::Vector3 min;
        plat::Vector3 max;
        uint32_t next;
        uint32_t first;
        uint32_t count;
        uint32_t depth; // below the node the cull starts from
    };
    // What only the node given the level's objects keeps: the objects themselves, which its
    // nodes take in runs of, and the lists its walk and the level read.
    struct Root
    {
        // Split in place: each node's objects are one run of it, the high side first.
        std::vector<CPGameObject*> objects;
        std::vector<CPRef> dynamicObjects;
        std::vector<CPRef> staticObjects;
        // The tree laid out for the view cull, made by the first cull after the tree changes:
        // its nodes in one array, and the leaves' objects in walk order, so that a node
        // wholly in view takes one run of them.
        std::vector<CullNode> cullNodes;
        std::vector<DrawEntry> drawOrder;
        // Per depth, the frustum planes that the node last entered there straddles (a bit
        // each).
        std::vector<uint32_t> straddledPlanes;
        std::vector<const CPGameObject*> visibleScratch; // reused by Render frame after frame
    };

    // Where a node's objects divide, and how many objects and materials fall on each side.
    struct SplitChoice
    {
        int axis = 0;
        float middle = 0.0f;
        size_t highCount = 0;
        size_t highKeys = 0;
        size_t lowKeys = 0;

        bool IsHigh(const CPGameObject& object) const;
    };

    void Fill(std::span<CPGameObject*> newObjects, size_t newMaterialCount);
    void Split(int32_t depth, std::vector<CPGameObject*>& scratch);
    std::optional<SplitChoice> ChooseSplit() const;
    // Moves the objects of the high side before the others and gives each side to a new
    // child.
    void SplitAt(const SplitChoice& choice, std::vector<CPGameObject*>& scratch);
    void LayOutForCull();
    size_t CountNodes() const;
    void AppendCullNodes(uint32_t depth, std::vector<CullNode>& nodes,
                         std::vector<DrawEntry>& order) const;
    void TakeRun(const CullNode& node, const plat::Vector3& eye,
                 std::vector<const CPGameObject*>& visible) const;
    static void RefreshWorldCopies(const CPGameObject& object);
    static const CPGameObject* ChooseDetail(const CPGameObject& object,
                                            const plat::Vector3& eye);

    CPAxisBox box;
    // A run of the root's objects.
    std::span<CPGameObject*> objects;
    // Made in pairs: the high side of the split, then the low side.
    std::unique_ptr<CPLevelBranch[]> children;
    std::unique_ptr<Root> root;
    // How many distinct materials (identities with all the bits of their addresses) the
    // node's objects carry.
    size_t materialCount = 0;
};
