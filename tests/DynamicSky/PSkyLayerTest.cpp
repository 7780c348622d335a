/*
 * Builds single sky layers and checks their square, their effect and texture selection, their
 * place on the orbit and their colours. Build makes the source vertices once; Update and SetAlpha
 * derive the drawn vertices from them, and the tests compare the two sets. A layer is placed by
 * its public orbit fields, which take effect at the next Update, even one with a time step of 0.
 */
#include "SkyFixture.h"

#include "DynamicSky/PSkyLayer.h"

#include <cmath>

namespace
{

constexpr float kPi = 3.1415927f;

class SkyLayerTest : public SkyTest
{
  protected:
    // The base class has to be set up first; the scene is then opened because Update draws the
    // layer.
    void SetUp() override
    {
        SkyTest::SetUp();
        device.BeginScene();
        Write("fx/zero.fx", "texture tex0;\ntechnique Zero { pass P0 {} }");
        Write("fx/one.fx", "texture tex0;\ntechnique One { pass P0 {} }");
        for (const char* name : {"t/a.tga", "t/b.tga", "t/c.tga"})
            CopyFixture("images/rgb3x3.tga", name);
    }

    // Gives "none" when no effect is loaded, so that a failed load can be checked with the same
    // comparison as a technique name.
    static std::string Technique(const CVertexObject& object)
    {
        const plat::Effect* effect = object.GetEffect(0);
        return effect ? effect->GetTechniqueName(effect->GetCurrentTechnique()) : "none";
    }

    // A layer on the orbit about z, at distance 100.
    static void Place(CPSkyLayer& layer, float orbitAngle, float scale)
    {
        layer.axis = {0.0f, 0.0f, 1.0f};
        layer.distance = 100.0f;
        layer.orbitAngle = orbitAngle;
        layer.scale = scale;
    }
};

// The tolerance is a parameter because coordinates around 100 carry larger rounding errors than
// unit vectors do.
void ExpectNear(const plat::Vector3& actual, const plat::Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST_F(SkyLayerTest, BuildMakesTheSquareAndLoadsEffectOneAndTheFirstTexture)
{
    CPSkyLayer layer;
    layer.SetEffectNames("fx/zero.fx", "fx/one.fx");
    layer.AddTextureName("t/a.tga");
    layer.Build(2.0f);
    const std::vector<CPVertex>& v = layer.GetSourceVertices();
    ASSERT_EQ(v.size(), 4u);
    // Build takes half the edge: 2 gives corners at -2 and 2 in the plane y = 0.
    const plat::Vector3 corners[] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    const plat::Vector2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].position, corners[i]);
        EXPECT_EQ(v[i].uv0, uvs[i]);
        EXPECT_EQ(v[i].normal, (plat::Vector3{1, 1, 1}));
        // Opaque, with only blue set: 0x14 is 20.
        EXPECT_EQ(v[i].diffuse, 0xFF000014u);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(layer.GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(layer.GetUploadedVertexCount(), 4u);
    EXPECT_NE(layer.GetTexture(), nullptr);
    // Build loads effect 1 although the effect index still reads 0, so the index does not tell
    // which effect is loaded until SetEffect has been called.
    EXPECT_EQ(Technique(layer), "One");
    EXPECT_EQ(layer.GetEffectIndex(), 0);
}

TEST_F(SkyLayerTest, EffectIndexIsZeroOrOneAndLoadedAtEverySelection)
{
    CPSkyLayer layer;
    layer.SetEffectNames("fx/zero.fx", "fx/later.fx");
    layer.Build(1.0f);
    layer.SetEffect(0);
    EXPECT_EQ(Technique(layer), "Zero");
    // Kept to show that a refused index does not even reload: the same effect object must still be
    // there.
    const plat::Effect* compiled = layer.GetEffect(0);

    for (const int32_t refused : {2, -1, 7})
    {
        layer.SetEffect(refused);
        EXPECT_EQ(layer.GetEffectIndex(), 0) << refused;
        EXPECT_EQ(layer.GetEffect(0), compiled) << refused;
    }

    // Effect 1 is missing at first: selecting it again, once the file is there, loads it.
    layer.SetEffect(1);
    // The index moves although the file is missing, and the effect loaded before is dropped rather
    // than kept in use.
    EXPECT_EQ(layer.GetEffectIndex(), 1);
    EXPECT_EQ(Technique(layer), "none");
    Write("fx/later.fx", "technique Later { pass P0 {} }");
    layer.SetEffect(1);
    EXPECT_EQ(Technique(layer), "Later");
    // Selecting the index that is already current reads the file again, so a changed effect file
    // is picked up.
    Write("fx/later.fx", "technique Changed { pass P0 {} }");
    layer.SetEffect(1);
    EXPECT_EQ(Technique(layer), "Changed");
}

TEST_F(SkyLayerTest, NextTextureCyclesThroughTheNames)
{
    // Without names there is nothing to step through: the index must stay 0.
    CPSkyLayer none;
    none.NextTexture();
    EXPECT_EQ(none.GetTextureIndex(), 0);
    EXPECT_EQ(none.GetTexture(), nullptr);

    CPSkyLayer layer;
    for (const char* name : {"t/a.tga", "t/b.tga", "t/c.tga"})
        layer.AddTextureName(name);
    std::vector<int32_t> seen;
    const plat::Texture* previous = nullptr;
    // Four steps over three names: the index is advanced before loading, so it runs 1, 2, 0, 1.
    // The first comparison, against null, also demands that a texture was loaded.
    for (int i = 0; i < 4; ++i)
    {
        layer.NextTexture();
        seen.push_back(layer.GetTextureIndex());
        EXPECT_NE(layer.GetTexture(), previous);
        previous = layer.GetTexture();
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));
}

TEST_F(SkyLayerTest, OrbitPlacesTheLayerAroundTheAxis)
{
    struct Case
    {
        plat::Vector3 axis;
        float offsetDegrees;
        float orbitAngle;
        plat::Vector3 expected;
    };
    // With axis z the layer starts at -x. An orbit angle of a quarter turn takes it to +y, and an
    // offset of 90 degrees to -y, so the two turn in opposite directions.
    const Case cases[] = {
        {{0, 0, 1}, 0.0f, 0.0f, {-100, 0, 0}},
        {{0, 0, 1}, 0.0f, kPi / 2, {0, 100, 0}},
        {{0, 0, 1}, 90.0f, 0.0f, {0, -100, 0}},
        // Axis x: the base orientation carries z onto x, and the layer turns in the y-z plane.
        {{1, 0, 0}, 0.0f, 0.0f, {0, 0, 100}},
        {{1, 0, 0}, 0.0f, kPi / 2, {0, 100, 0}},
    };
    for (const Case& c : cases)
    {
        CPSkyLayer layer;
        layer.Build(1.0f);
        Place(layer, c.orbitAngle, 1.0f);
        layer.axis = c.axis;
        const plat::Vector3 z{0, 0, 1};
        // The rotation that carries z onto the axis. For axis z itself the cross product is zero
        // and so is the angle, and the expected places are those of an unturned base.
        layer.baseOrientation = plat::MatrixRotationAxis(plat::Vec3Cross(z, c.axis),
                                                         std::acos(plat::Vec3Dot(z, c.axis)));
        layer.angleOffset = c.offsetDegrees * 0.017453292f;
        layer.Update(0.0f);
        ExpectNear(layer.position, c.expected, 1e-3f);
    }
}

TEST_F(SkyLayerTest, SquareFacesTheCentreScaledAndIsDrawn)
{
    CPSkyLayer layer;
    layer.Build(2.0f);
    for (const float angle : {0.0f, 0.7f, kPi / 2, 2.5f})
    {
        Place(layer, angle, 3.0f);
        device.ClearLog();
        layer.Update(0.0f);
        const std::vector<CPVertex>& v = layer.GetDrawnVertices();
        // Corners 0 and 2 lie opposite each other, so their midpoint is the centre of the square.
        const plat::Vector3 centre = (v[0].position + v[2].position) * 0.5f;
        ExpectNear(centre, layer.position, 1e-3f);
        // Edges of 2 x 2 x 3, and a face whose normal runs through the origin.
        const plat::Vector3 e1 = v[1].position - v[0].position;
        const plat::Vector3 e2 = v[3].position - v[0].position;
        EXPECT_NEAR(plat::Vec3Length(e1), 12.0f, 1e-3f);
        EXPECT_NEAR(plat::Vec3Length(e2), 12.0f, 1e-3f);
        const plat::Vector3 normal = plat::Vec3Normalize(plat::Vec3Cross(e1, e2));
        // The absolute value lets the normal point towards the origin or away from it; 1 means
        // that it is parallel to the line from the origin to the layer.
        EXPECT_NEAR(std::fabs(plat::Vec3Dot(normal, plat::Vec3Normalize(layer.position))), 1.0f,
                    1e-4f)
            << angle;
        ASSERT_EQ(device.Draws().size(), 1u);
        EXPECT_EQ(device.Draws()[0].vertexCount, 4u);
    }

    // Scale 0 collapses the square onto its place; it is still drawn.
    Place(layer, 0.0f, 0.0f);
    device.ClearLog();
    layer.Update(0.0f);
    for (const CPVertex& vertex : layer.GetDrawnVertices())
        ExpectNear(vertex.position, {-100, 0, 0}, 1e-3f);
    EXPECT_EQ(device.Draws().size(), 1u);
}

TEST_F(SkyLayerTest, StraightAboveTheCentreStaysFinite)
{
    // The base orientation stands the start point on the y axis and the orbit turns about y,
    // so the layer has no horizontal place to roll against.
    CPSkyLayer layer;
    layer.Build(1.0f);
    layer.axis = {0.0f, 1.0f, 0.0f};
    layer.baseOrientation = plat::MatrixRotationZ(kPi / 2);
    layer.distance = 50.0f;
    layer.scale = 1.0f;
    // Normalising a horizontal offset of length 0 would divide by zero, and the resulting NaN
    // would spread to every corner; the checks below would catch it.
    layer.Update(0.0f);
    ExpectNear(layer.position, {0, 50, 0}, 1e-3f);
    for (const CPVertex& vertex : layer.GetDrawnVertices())
    {
        EXPECT_TRUE(std::isfinite(vertex.position.x));
        EXPECT_TRUE(std::isfinite(vertex.position.y));
        EXPECT_TRUE(std::isfinite(vertex.position.z));
    }
}

TEST_F(SkyLayerTest, AlphaGoesIntoTheDrawnColours)
{
    CPSkyLayer layer;
    layer.Build(1.0f);
    // Alpha 128 replaces the top byte, 0xFF by 0x80, and the colour bytes stay.
    layer.SetAlpha(128);
    for (const CPVertex& vertex : layer.GetDrawnVertices())
        EXPECT_EQ(vertex.diffuse, 0x80000014u);
    Place(layer, 0.3f, 1.0f);
    // Update works the drawn vertices out again, so this shows that the alpha outlives a frame
    // while the source vertices stay opaque.
    layer.Update(0.0f);
    EXPECT_EQ(layer.GetDrawnVertices()[3].diffuse, 0x80000014u);
    EXPECT_EQ(layer.GetSourceVertices()[3].diffuse, 0xFF000014u);
}
