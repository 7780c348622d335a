/*
 * Shared setup for the physics tests: a ready simulator, a patch of ground that answers its
 * triangle queries, and helpers to add a box and advance time. A test creates bodies, may alter
 * the ground's arrays or the simulator's tables, then runs fixed steps and inspects the bodies.
 * Messages from the simulator are collected as text.
 */
#pragma once

#include "platform/physics/Simulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kittest
{

using namespace plat;
using namespace plat::physics;

// Sixty steps make one second of simulated time.
inline constexpr float kStep = 1.0f / 60.0f;

// A square of flat ground at z = 0 from -50 to 50, as two triangles, answered whole by the
// ground query unless a test says otherwise.
struct FlatGround
{
    std::vector<Vector4> vertices{
        {-50, -50, 0, 0}, {50, -50, 0, 0}, {50, 50, 0, 0}, {-50, 50, 0, 0}};
    std::vector<Triangle> triangles{{{0, 1, 2}}, {{0, 2, 3}}};
    // Indices into `triangles`; a test edits this list to change what the query answers.
    std::vector<int32_t> candidates{0, 1};
    int queries = 0;
    Vector3 lastMin;
    Vector3 lastMax;

    GroundQueryCallback Query()
    {
        // The answer points straight into this object's vectors. Edits made between steps
        // therefore show in the next query, and the object must stay in place while the callback
        // is in use.
        return [this](const Vector3& low, const Vector3& high, RigidBody&, GroundQueryResult& out)
        {
            ++queries;
            lastMin = low;
            lastMax = high;
            out.candidates = candidates.data();
            out.candidateCount = static_cast<int32_t>(candidates.size());
            out.triangles = triangles.data();
            out.triangleCount = static_cast<int32_t>(triangles.size());
            out.vertices = vertices.data();
            out.vertexCount = static_cast<int32_t>(vertices.size());
        };
    }
};

class KitTest : public ::testing::Test
{
  protected:
    // Replaces the simulator, so callbacks, table entries and materials set on the old one have to
    // be set again.
    void MakeSimulator(const Vector3& gravity = {0.0f, 0.0f, -9.8f},
                       const SimulatorSizeInfo& sizes = {})
    {
        messages.clear();
        sim = Simulator::Create(sizes, gravity);
        sim->SetMessageHandler([this](const char* text) { messages.emplace_back(text); });
    }

    void SetUp() override { MakeSimulator(); }

    // A rigid body with one box (edges x, y, z) at the given place.
    RigidBody* Box(const Vector3& position, const Vector3& edges = {1, 1, 1}, int32_t material = 0,
                   float mass = 1.0f)
    {
        RigidBody* body = sim->CreateRigidBody();
        Geometry* geometry = body->AddGeometry();
        geometry->SetBoxSize(edges.x, edges.y, edges.z);
        geometry->SetMaterialIndex(material);
        body->UpdateBoundingInfo();
        body->SetMass(mass);
        // Built from the same edges and mass as the shape, so the box turns like a solid one.
        body->SetInertiaTensor(BoxInertiaTensor(edges.x, edges.y, edges.z, mass));
        body->SetPos(position);
        return body;
    }

    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            sim->Advance(kStep);
    }

    std::unique_ptr<Simulator> sim;
    std::vector<std::string> messages;
};

// Compares per component, so a failure names the axis that is off.
inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace kittest
