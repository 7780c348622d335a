#pragma once

// The kit's Bullet side. Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace plat::physics
{

class Body;

// Casts line sensors with the hit Bullet's world ray test gives, without its walk of the
// broadphase: a sensor sees other bodies and its own body's ground patch only, and with many
// bodies the broadphase is mostly the others' patches, which lie over one another where the
// bodies stand close. The caster keeps a tree of the bodies alone, each leaf the very bounds
// the broadphase holds for the body, picks the objects whose broadphase bounds the ray meets
// as the broadphase walk tests them, and casts against them in the order of that walk, so that
// of equally near hits the same one is kept.
class SensorCaster
{
  public:
    // Brings the tree up to the broadphase's bounds of the bodies; call it after the last
    // change to the broadphase before the casts.
    void Sync(const std::vector<std::unique_ptr<Body>>& bodies);
    // Finds the bodies other than `self` near the box that holds the next casts' lines: one
    // walk of the tree for all the sensors of a body.
    void Gather(const btVector3& low, const btVector3& high, const Body& self);
    // Bullet's rayTest(from, to, ray) for a ray within the gathered box that takes the bodies
    // other than `self` and the ground patch of `self` only.
    void Cast(const btVector3& from, const btVector3& to, const Body& self,
              btCollisionWorld::RayResultCallback& ray);

  private:
    struct Candidate
    {
        btCollisionObject* object;
        const btDbvtNode* leaf; // of the broadphase
        int set;                // the broadphase's moving (0) or resting (1) set
    };
    bool Crossed(const btDbvtVolume& volume) const;
    void AddIfCrossed(btCollisionObject& object);

    btDbvt tree;                           // leaf data: the Body
    std::vector<btDbvtNode*> leaves;       // by body index; null while out of the world
    std::vector<const btDbvtNode*> stack;  // of the tree walk
    std::vector<const btDbvtNode*> nearby; // gathered leaves
    std::vector<Candidate> candidates;     // of the current cast
    // The current ray as the broadphase walk tests it.
    btVector3 rayFrom;
    btVector3 inverseDirection;
    unsigned int signs[3] = {0, 0, 0};
    btScalar lambdaMax = 0;
};

} // namespace plat::physics
