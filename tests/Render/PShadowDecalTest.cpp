/*
 * Checks how an object's shadow is laid on the ground. Its box becomes a flat frame of an origin
 * and two edges, and the ground triangles listed in the physics data become the shadow's mesh,
 * with texture coordinates measured along those edges. ProjectShadow joins these steps, so the
 * ground and the candidate list must be set before it is called. ShadowFrame, AdjustShadowFrame
 * and BuildShadowDecal are also tested on their own.
 */
#include "SceneFixture.h"

#include "Render/PShadowDecal.h"
#include "game/PPhysicData.h"

#include <cmath>

namespace
{
// Level ground: a flat triangle at z 0, a sloped one, and the flat one again in another
// vertex order.
const std::vector<plat::Vector4> kGroundVertices = {
    {0.0f, 0.0f, 0.0f, 0.0f},   {1.1f, 0.0f, 0.0f, 0.0f},  {0.0f, 2.1f, 0.0f, 0.0f},
    {-1.1f, -2.1f, 1.0f, 0.0f}, {0.0f, -2.1f, 2.0f, 0.0f}, {-1.1f, 0.0f, 3.0f, 0.0f}};
// Triangles 3 and 4 name the vertices 6 and -1, which do not exist among the six.
const std::vector<plat::physics::Triangle> kGroundTriangles = {
    {{0, 1, 2}}, {{3, 4, 5}}, {{2, 0, 1}}, {{0, 1, 6}}, {{0, -1, 2}}};
} // namespace

class ShadowTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        render->SetShadowGround({kGroundVertices, kGroundTriangles});
        // The mesh starts as a square of four vertices, which is how a test can tell that a
        // projection left it alone.
        shadow = Mesh("shadow", Material(120), Square(1.0f), kSquareIndices);
        // The shadow object's own box: 2 by 4 by 1.
        shadow->CopyNodeTransform(CPBoundingBox({}, {1.0f, 2.0f, 0.5f}));
        physics = std::make_unique<CPPhysicData>(shadow);
    }

    void TearDown() override
    {
        // The physics data was made for the shadow object, so it goes before the scene does.
        physics.reset();
        SceneTest::TearDown();
    }

    // Fills the candidate list that ProjectShadow reads. Only the count limits what is valid, as
    // older entries stay behind it, and the list must fit because the copy checks no bounds.
    void Touch(const std::vector<int32_t>& triangles)
    {
        std::copy(triangles.begin(), triangles.end(), physics->groundCandidates.begin());
        physics->groundCandidateCount = int32_t(triangles.size());
    }

    const std::vector<CPVertex>& Decal() const { return PartOf(shadow)->GetSourceVertices(); }

    CPGameObject* shadow = nullptr;
    std::unique_ptr<CPPhysicData> physics;
};

TEST_F(ShadowTest, TheFrameCoversTheObjectWidenedByATenth)
{
    // The tenth is a fixed 0.1 added to each half size, not ten per cent: 1 becomes 1.1 and 2
    // becomes 2.1, so the edges are 2.2 and 4.2 long.
    const CPShadowFrame flat = ShadowFrame({1.0f, 2.0f, 0.5f}, plat::Matrix::Identity());
    EXPECT_FLOAT_EQ(flat.origin.x, -1.1f);
    EXPECT_FLOAT_EQ(flat.origin.y, -2.1f);
    EXPECT_FLOAT_EQ(flat.edge1.x, 2.2f);
    EXPECT_FLOAT_EQ(flat.edge1.y, 0.0f);
    EXPECT_NEAR(flat.edge2.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(flat.edge2.y, 4.2f);

    // A car turned a quarter to the left and moved: the rectangle turns with it.
    const plat::Matrix placed =
        plat::MatrixRotationZ(float(M_PI / 2.0)) * plat::MatrixTranslation(10.0f, 0.0f, 0.0f);
    // The quarter turn takes (x, y) to (-y, x), so the corner (-1.1, -2.1) becomes (2.1, -1.1),
    // and the move by 10 is added afterwards: (12.1, -1.1).
    const CPShadowFrame turned = ShadowFrame({1.0f, 2.0f, 0.5f}, placed);
    EXPECT_NEAR(turned.origin.x, 12.1f, 1e-5f);
    EXPECT_NEAR(turned.origin.y, -1.1f, 1e-5f);
    EXPECT_NEAR(turned.edge1.y, 2.2f, 1e-5f);
    EXPECT_NEAR(turned.edge2.x, -4.2f, 1e-5f);
}

TEST_F(ShadowTest, FramesWithoutAnInverseAreWidenedAlongTheirOneDirection)
{
    struct Case
    {
        const char* name;
        CPShadowFrame frame;
        plat::Vector2 q;
        CPShadowFrame expected;
    };
    // A missing edge becomes q minus the origin: (3, 1) - (1, 1) = (2, 0). For parallel edges the
    // first is stretched to cover both: (-2, 0) behind (2, 0) moves the origin to (-2, 0) and
    // makes the edge 4 long, while (3, 0) replaces the shorter (1, 0). The second edge then
    // becomes the way from the incoming origin to q.
    const Case cases[] = {
        {"no first edge", {{1, 1}, {0, 0}, {0, 1}}, {3, 1}, {{1, 1}, {2, 0}, {0, 1}}},
        {"no second edge", {{1, 1}, {2, 0}, {0, 0}}, {1, 4}, {{1, 1}, {2, 0}, {0, 3}}},
        {"second edge behind", {{0, 0}, {2, 0}, {-2, 0}}, {1, 1}, {{-2, 0}, {4, 0}, {1, 1}}},
        {"second edge beyond", {{0, 0}, {1, 0}, {3, 0}}, {1, 1}, {{0, 0}, {3, 0}, {1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CPShadowFrame out = AdjustShadowFrame(c.frame, c.q);
        EXPECT_EQ(out.origin, c.expected.origin);
        EXPECT_EQ(out.edge1, c.expected.edge1);
        EXPECT_EQ(out.edge2, c.expected.edge2);
    }
}

TEST_F(ShadowTest, TouchedTrianglesBecomeTheDecalOnceEach)
{
    // Only 0 and 1 survive. The second 0 is a plain repeat, 2 has the same corners as 0, 3 and 4
    // name missing vertices, and 99 and -5 are no triangles at all.
    Touch({0, 1, 0, 2, 3, 4, 99, -5});
    render->ProjectShadow(shadow, plat::Matrix::Identity(), physics.get());

    const std::vector<CPVertex>& decal = Decal();
    ASSERT_EQ(decal.size(), 6u) << "the flat and the sloped triangle; repeats and bad indices go";
    // Triangles share no vertices in the decal, so the indices simply count up.
    EXPECT_EQ(PartOf(shadow)->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(PartOf(shadow)->GetWorldVertices().size(), 6u);

    // z is the ground's height plus 0.03, which keeps the decal off the ground's own surface. s
    // and t are the distances along the two edges as shares of their lengths: for the vertex (1.1,
    // 0), s is (1.1 + 1.1) / 2.2 = 1 and t is 2.1 / 4.2 = 0.5.
    struct Expected
    {
        float z, s, t;
    };
    // The frame runs from (-1.1, -2.1) over 2.2 by 4.2.
    const Expected expected[] = {{0.03f, 0.5f, 0.5f}, {0.03f, 1.0f, 0.5f}, {0.03f, 0.5f, 1.0f},
                                 {1.03f, 0.0f, 0.0f}, {2.03f, 0.5f, 0.0f}, {3.03f, 0.0f, 0.5f}};
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(decal[i].position.z, expected[i].z);
        EXPECT_NEAR(decal[i].uv0.x, expected[i].s, 1e-6f);
        EXPECT_NEAR(decal[i].uv0.y, expected[i].t, 1e-6f);
        // The normal points straight up on the sloped triangle as well.
        EXPECT_EQ(decal[i].normal.z, 1.0f);
        EXPECT_EQ(decal[i].diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(decal[i].uv1.x, 0.0f);
    }

    // Rebuilt from scratch each time.
    Touch({});
    render->ProjectShadow(shadow, plat::Matrix::Identity(), physics.get());
    EXPECT_TRUE(Decal().empty());
}

TEST_F(ShadowTest, ACollapsedFrameLeavesTheMeshAsItWas)
{
    Touch({0});
    // Scaling x and y by 0 leaves both edges without length, so there is no direction to widen
    // along. The four vertices of the original square remain, whereas an empty candidate list
    // would have emptied the mesh.
    render->ProjectShadow(shadow, plat::MatrixScaling(0.0f, 0.0f, 1.0f), physics.get());
    EXPECT_EQ(Decal().size(), 4u);
}

TEST_F(ShadowTest, TheDecalStopsWhereSixteenBitIndicesEnd)
{
    std::vector<plat::Vector4> vertices;
    std::vector<plat::physics::Triangle> triangles;
    for (int32_t i = 0; i < 22000; ++i)
    {
        // Each triangle gets its own x, so none is dropped as a repeat of another.
        const float x = float(i);
        vertices.insert(vertices.end(), {{x, 0, 0, 0}, {x, 1, 0, 0}, {x + 1, 0, 0, 0}});
        triangles.push_back({{3 * i, 3 * i + 1, 3 * i + 2}});
    }
    std::vector<int32_t> touched(triangles.size());
    for (size_t i = 0; i < touched.size(); ++i)
        touched[i] = int32_t(i);

    ASSERT_TRUE(BuildShadowDecal(*PartOf(shadow), {{0, 0}, {1, 0}, {0, 1}}, touched,
                                 {vertices, triangles}));
    const std::vector<uint16_t>& indices = PartOf(shadow)->GetIndices();
    // 22000 triangles would need 66000 vertices. 21845 whole triangles fill 65535 exactly, which
    // makes 65534 the highest index; the rest are left out and the call still succeeds.
    EXPECT_EQ(Decal().size(), 65535u);
    EXPECT_EQ(indices.back(), 65534);
}
