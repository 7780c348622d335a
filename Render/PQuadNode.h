#pragma once

#include "core/PAxisBox.h"
#include "core/PObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CPPerspectiveCamera;
class CPRender;
class CPRenderList;

// A node of the level's scene quadtree, split in x and y (z is never split). Leaves hold the
// objects whose positions lie in them; each frame the walk hands the objects of visible,
// near leaves to the render list.
class CPQuadNode
{
  public:
    CPQuadNode() = default;
    virtual ~CPQuadNode() = default;
    CPQuadNode(const CPQuadNode&) = delete;
    CPQuadNode& operator=(const CPQuadNode&) = delete;

    void SetBounds(const plat::Vector3& centre, const plat::Vector3& halfExtents);
    // Index 0..3 (A, B, C, D); a child that was there is deleted first.
    void SetChild(int32_t index, std::unique_ptr<CPQuadNode> node);
    // Anything but a game object is refused.
    void AddObject(CPRef object);

    // Builds the subtree below this node down to the setting "quadlevels" (see LeafDepth).
    // An object in no quadrant of this node (outside it, or on no
    // quadrant's inside because it lies on a dividing line) goes to the first quadrant whose
    // closed box holds it; one outside the node altogether is kept in its outside list.
    void Build(const std::vector<CPRef>& objects, int32_t depth);
    // Hands the objects of visible leaves nearer than "distance" to the render list, and
    // every object of the outside lists whose own bounds are visible.
    void Collect(const CPPerspectiveCamera& camera);

    // The depth at which Build makes leaves: "quadlevels", a negative value counting as 0,
    // and no deeper than the machine's memory can hold (DeepestDepthFitting).
    static int32_t LeafDepth();
    // The deepest tree whose nodes fit in that many bytes; 0 when not even one level does.
    static int32_t DeepestDepthFitting(uint64_t memoryBytes);
    // What one node takes: itself and its bounds record, each with the allocator's header.
    static const uint64_t kBytesPerNode;

    const CPAxisBox* GetBounds() const { return bounds.get(); }
    CPQuadNode* GetChild(int32_t index) const { return children[size_t(index)].get(); }
    const std::vector<CPRef>& GetObjects() const { return objects; }
    const std::vector<CPRef>& GetOutsideObjects() const { return outside; }
    std::vector<CPRef>& GetSingleObjects() { return singleObjects; }

  private:
    // Collect below a node that passed the view test; wholeInView when all of its bounds
    // lie inside the view.
    void CollectInto(const CPPerspectiveCamera& camera, CPRender& render, CPRenderList& list,
                     bool wholeInView);
    void CollectLeaf(const CPPerspectiveCamera& camera, CPRender& render, CPRenderList& list);

    std::array<std::unique_ptr<CPQuadNode>, 4> children;
    std::vector<CPRef> objects;
    std::vector<CPRef> singleObjects; // added without their children
    std::vector<CPRef> outside;
    std::unique_ptr<CPAxisBox> bounds;
    // Build made the bounds the merge of the children's; children set from outside may
    // reach beyond them.
    bool boundsHoldChildren = false;
};
