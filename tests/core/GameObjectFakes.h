/*
 * Provides fake parts for game object tests, which record the calls a game object makes on them,
 * and a list that owns objects no game object frees. Each fake's clone function makes a new fake
 * and notes its new owner, so a test can follow what copying an object does to its parts. The
 * fields are public for tests to read directly.
 */
#pragma once

#include "core/PDrawable.h"
#include "core/PGameObject.h"
#include "core/PObjectAnimation.h"
#include "core/PPhysicBody.h"
#include "core/PProcess.h"

#include <memory>
#include <string>
#include <vector>

// Objects a test makes that no game object owns; freed by the tests.
inline std::vector<std::unique_ptr<IPObject>>& MadeByCopies()
{
    static std::vector<std::unique_ptr<IPObject>> made;
    return made;
}

// Takes over the object and hands the same pointer back, so a test can create and use it in one
// expression. Pass each object once, and never one that something else deletes, or it is freed
// twice.
template <class T> T* Keep(T* object)
{
    MadeByCopies().emplace_back(object);
    return object;
}

// Stand-ins for the drawables, part animations and physics data of later subsystems,
// recording what the game object asks of them.
struct FakeDrawable : IPProcess, IPDrawable
{
    explicit FakeDrawable(int tag = 0) : tag(tag) {}

    int32_t Update() override { return 0; }
    int32_t GetStatus() const override { return 1; }
    int32_t GetByteSize() const override { return 4; }
    std::string GetTypeName() const override { return "FakeDrawable"; }

    void SetWorldMatrix(const plat::Matrix& world) override { lastWorld = world, ++worldSets; }
    // Carries over only the tag; clips, material and the matrix count start afresh, so what the
    // copy records is its own.
    CPRef CloneFor(CPGameObject* newOwner) const override
    {
        auto* copy = new FakeDrawable(tag); // owned by the object it is copied for
        copy->owner = newOwner;
        copy->copiedFrom = this;
        return copy;
    }
    void SetOwner(CPGameObject* value) override { owner = value; }
    // Stored without a reference, so it serves for comparing addresses and does not keep the
    // material alive.
    void SetMaterial(const CPRef& value) override { material = value.Get(); }
    void PlayClip(const CPClipRequest& request, bool restart) override
    {
        // A restart is marked by a trailing mark: "run" becomes "run!".
        clips.push_back(request.name + (restart ? "!" : ""));
    }

    int tag;
    plat::Matrix lastWorld;
    int worldSets = 0;
    CPGameObject* owner = nullptr;
    const FakeDrawable* copiedFrom = nullptr;
    IPObject* material = nullptr;
    std::vector<std::string> clips;
};

struct FakeAnimation : IPProcess, IPObjectAnimation
{
    int32_t Update() override { return 0; }
    int32_t GetStatus() const override { return 1; }
    int32_t GetByteSize() const override { return 4; }
    std::string GetTypeName() const override { return "FakeAnimation"; }

    void SetLoop(bool value) override { loop = value; }
    // The loop flag is not copied, so a copy that loops has been told to by SetLoop.
    CPRef CloneFor(CPGameObject* newOwner) const override
    {
        auto* copy = new FakeAnimation;
        copy->owner = newOwner;
        return copy;
    }

    bool loop = false;
    CPGameObject* owner = nullptr;
};

struct FakeBody : IPObject, IPPhysicBody
{
    int32_t GetByteSize() const override { return 4200; }
    std::string GetTypeName() const override { return "FakeBody"; }

    void SetPosition(const plat::Vector3& value) override { position = value; }
    void SetRotation(const plat::Quaternion& value) override { rotation = value; }
    CPRef CloneDescription(CPGameObject* newOwner) const override
    {
        auto* copy = new FakeBody;
        // Only the description travels, here the mass; position and rotation stay at their
        // defaults.
        copy->mass = mass;
        copy->owner = newOwner;
        return copy;
    }

    plat::Vector3 position;
    plat::Quaternion rotation;
    float mass = 0.0f;
    CPGameObject* owner = nullptr;
};

// Deletes every object of a tree, children first.
inline void DeleteTree(CPGameObject* root)
{
    DeleteObjectTree(root);
}
