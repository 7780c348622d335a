/*
 * Checks the vertex effects that CreateVertexEffect builds from a keyword and text arguments,
 * along with flick and moving-texture effects built directly. The tests set the global FrameStep,
 * run Apply over one or two vertices, and compare the written colour or texture pairs with values
 * worked out by hand. Effects carry state from one Apply to the next, so the order of calls within
 * a test matters.
 */
#include "Render/PVertexEffect.h"
#include "Render/PVertexAnim.h"
#include "Render/PVertexFade.h"
#include "Render/PVertexFlick.h"
#include "Render/PVertexMovingTex.h"
#include "core/PTime.h"
#include "platform/random/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
class VertexEffectTest : public ::testing::Test
{
  protected:
    // FrameStep is a global shared with every other test in the program, so it is zeroed before
    // and after each test to keep one test's step from advancing another's effects.
    void SetUp() override { FrameStep = 0.0f; }
    void TearDown() override { FrameStep = 0.0f; }

    // The default colour is not white, so an effect that overwrites it shows in the result. The
    // environment test's expected numbers come from this position and normal.
    static CPVertex Vertex(float u, float v, uint32_t diffuse = 0xFF336699)
    {
        CPVertex vertex;
        vertex.position = {5.0f, -2.0f, 1.0f};
        vertex.normal = {1.0f, 0.5f, 0.0f};
        vertex.diffuse = diffuse;
        vertex.uv0 = {u, v};
        return vertex;
    }

    // One application with the given frame step; the source stays untouched.
    static CPVertex ApplyOnce(IPVertexEffect& effect, const CPVertex& source, float step)
    {
        // Set before Apply, which advances the effect by this step. A step of 0 therefore reads
        // the current state without moving it on.
        FrameStep = step;
        CPVertex out;
        effect.Apply(&out, &source, 1);
        return out;
    }
};
} // namespace

TEST_F(VertexEffectTest, TheFactoryTakesExactlyEachKindsNumericArguments)
{
    struct Case
    {
        const char* keyword;
        std::vector<std::string> arguments;
        bool made;
    };
    // Keywords match in either case, and the argument count must be exact. Flick accepts a
    // negative limit where anim refuses negative numbers. An atlas of 256 x 256 = 65,536 cells is
    // accepted, while 2 x 26,666,666 = 53,333,332 is refused although it fits in 32 bits. 65536 x
    // 65536 is 2^32, which would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"ANIM", {"4", "2", "8"}, true},
        {"anim", {"0", "2", "8"}, false},
        {"anim", {"4", "-1", "8"}, false},
        {"anim", {"4", "2", "-8"}, false},
        {"anim", {"4", "2"}, false},
        {"anim", {"256", "256", "1"}, true},
        {"anim", {"2", "26666666", "2"}, false},
        {"anim", {"65536", "65536", "1"}, false},
        {"flick", {"3", "0", "255"}, true},
        {"flick", {"3", "-40", "255"}, true},
        {"movingtex", {"0.5", "0"}, true},
        {"movingtex", {"0.5", "0", "1"}, false},
        {"fade", {"100"}, true},
        {"fade", {"3.x"}, false},
        {"fade", {"3", "4"}, false},
        {"Environment", {"0"}, true},
        {"sparkle", {"1"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.keyword) + " with " + std::to_string(c.arguments.size()));
        EXPECT_EQ(CreateVertexEffect(c.keyword, c.arguments) != nullptr, c.made);
    }
}

TEST_F(VertexEffectTest, AnimMapsTheTexturePairIntoTheCurrentCell)
{
    // The fraction in 2.7 is dropped, giving 4 columns and 2 rows. At 8 cells a second, 0.5 s
    // reaches cell 4, which is column 0 of row 1, so (1, 1) maps to ((0 + 1) / 4, (1 + 1) / 2) =
    // (0.25, 1).
    auto effect = CreateVertexEffect("ANIM", {"4", "2.7", "8"});
    const CPVertex out = ApplyOnce(*effect, Vertex(1.0f, 1.0f), 0.5f);
    EXPECT_EQ(static_cast<CPVertexAnim&>(*effect).GetCurrentCell(), 4);
    EXPECT_FLOAT_EQ(out.uv0.x, 0.25f);
    EXPECT_FLOAT_EQ(out.uv0.y, 1.0f);

    // The cell index runs modulo the cell count, however long the atlas plays.
    for (int i = 0; i < 3; ++i)
        ApplyOnce(*effect, Vertex(0.0f, 0.0f), 1.0e6f);
    EXPECT_LT(static_cast<CPVertexAnim&>(*effect).GetCurrentCell(), 8);
}

TEST_F(VertexEffectTest, FadeLowersTheAlphaToZeroAndResetRestoresIt)
{
    auto effect = CreateVertexEffect("fade", {"100"});
    // Alpha starts at 255 and loses 100 a second: 155 is 0x9B, the next step leaves 55, and the
    // third stops at 0 instead of going to -45. The source's colour is replaced by white.
    EXPECT_EQ(ApplyOnce(*effect, Vertex(0, 0), 1.0f).diffuse, 0x9BFFFFFFu);
    ApplyOnce(*effect, Vertex(0, 0), 1.0f);
    EXPECT_EQ(ApplyOnce(*effect, Vertex(0, 0), 1.0f).diffuse, 0x00FFFFFFu);
    effect->Reset();
    EXPECT_EQ(ApplyOnce(*effect, Vertex(0, 0), 0.0f).diffuse, 0xFFFFFFFFu);

    // A clone continues from the current alpha.
    ApplyOnce(*effect, Vertex(0, 0), 1.0f);
    EXPECT_EQ(static_cast<CPVertexFade&>(*effect->Clone()).GetAlpha(), 155.0f);
}

TEST_F(VertexEffectTest, FlickScalesTheAlphaByItsOscillatingValue)
{
    CPVertexFlick flick(2.0f, 0, 255);
    // The middle of 0 and 255 is 127.5. The centre is an integer and drops the half, while the
    // amplitude keeps it.
    EXPECT_EQ(flick.GetCentre(), 127);
    EXPECT_EQ(flick.GetAmplitude(), 127.5f);
    // A known phase is needed to predict the value: sin(0.3 x 2) x 127.5 + 127 is about 198.99,
    // cut to 198.
    flick.SetPhase(0.0f);
    const float step = 0.3f;
    const int32_t value = int32_t(std::sin(step * 2.0f) * 127.5f + 127.0f);
    EXPECT_EQ(ApplyOnce(flick, Vertex(0, 0, 0xFF000000), step).diffuse,
              uint32_t(value) << 24 | 0xFFFFFF);
    // The oscillating value multiplies the source's alpha, so a transparent vertex stays
    // transparent whatever the phase.
    EXPECT_EQ(ApplyOnce(flick, Vertex(0, 0, 0x00123456), 0.0f).diffuse, 0x00FFFFFFu);
}

// Low and high are bytes: a value outside 0 .. 255 keeps its low eight bits.
TEST_F(VertexEffectTest, FlickTakesItsLimitsAsBytes)
{
    struct Case
    {
        const char* low;
        const char* high;
        int32_t lowByte;
        int32_t highByte;
        uint8_t centre;
    };
    // For example, -40 becomes 216, so with 100 the centre is (216 + 100) / 2 = 158 and the
    // amplitude is (100 - 216) / 2 = -58. Low may thus exceed high, which is why the bounds below
    // use min and max.
    for (const Case c : {Case{"0", "255", 0, 255, 127}, Case{"-40", "100", 216, 100, 158},
                         Case{"300", "400", 44, 144, 94}, Case{"10", "-1", 10, 255, 132}})
    {
        SCOPED_TRACE(std::string(c.low) + ".." + c.high);
        auto effect = CreateVertexEffect("flick", {"2", c.low, c.high});
        ASSERT_NE(effect, nullptr);
        auto& flick = static_cast<CPVertexFlick&>(*effect);
        EXPECT_EQ(flick.GetAmplitude(), float(c.highByte - c.lowByte) * 0.5f);
        EXPECT_EQ(flick.GetCentre(), c.centre);
        // Each frame advances the phase by 0.25 x 2 = 0.5, so 16 frames span more than a full
        // period and come near both limits.
        for (int frame = 0; frame < 16; ++frame)
        {
            ApplyOnce(flick, Vertex(0, 0), 0.25f);
            // Within a unit of the limits: the centre drops the amplitude's half.
            EXPECT_GE(flick.GetValue(), std::min(c.lowByte, c.highByte) - 1);
            EXPECT_LE(flick.GetValue(), std::max(c.lowByte, c.highByte) + 1);
        }
    }
}

TEST_F(VertexEffectTest, MovingTexScrollsWithinOneUnitEvenWhenFast)
{
    // Scrolling starts at a random offset. The fixed seed makes the run repeatable.
    plat::SeedRandom(1);
    CPVertexMovingTex still(0.0f, 0.0f);
    EXPECT_EQ(ApplyOnce(still, Vertex(0.25f, 0.5f), 1.0f).uv0.x, 0.25f);

    // A random start of up to 32767 x 512 units: stepping by 1 would never end.
    CPVertexMovingTex fast(512.0f, -700.0f);
    for (int frame = 0; frame < 5; ++frame)
    {
        ApplyOnce(fast, Vertex(0, 0), 1.0f / 60.0f);
        EXPECT_GE(fast.GetOffsetU(), 0.0f);
        EXPECT_LE(fast.GetOffsetU(), 1.0f);
        EXPECT_GE(fast.GetOffsetV(), 0.0f);
        EXPECT_LE(fast.GetOffsetV(), 1.0f);
    }

    CPVertexMovingTex slow(0.25f, 0.0f);
    const float before = slow.GetOffsetU();
    const CPVertex out = ApplyOnce(slow, Vertex(0.0f, 0.0f), 1.0f);
    // The sum is wrapped because the start may lie near the end of the unit: 0.9 + 0.25 gives
    // 0.15.
    const float expected = std::fmod(before + 0.25f, 1.0f);
    EXPECT_NEAR(slow.GetOffsetU(), expected, 1e-3f);
    EXPECT_EQ(out.uv0.x, slow.GetOffsetU());
}

TEST_F(VertexEffectTest, EnvironmentMapsPositionAndNormalIntoTheSecondPair)
{
    auto scaled = CreateVertexEffect("environment", {"10"});
    CPVertex out = ApplyOnce(*scaled, Vertex(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(out.uv1.x, 1.0f);  // 5 / 10 + 1 x 0.5
    EXPECT_FLOAT_EQ(out.uv1.y, 0.05f); // -2 / 10 + 0.5 x 0.5

    // A scale of 0 leaves the position out instead of dividing by it, so only half the normal
    // remains: 1 x 0.5 and 0.5 x 0.5.
    auto unscaled = CreateVertexEffect("environment", {"0"});
    out = ApplyOnce(*unscaled, Vertex(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(out.uv1.x, 0.5f);
    EXPECT_FLOAT_EQ(out.uv1.y, 0.25f);
}

TEST_F(VertexEffectTest, ApplyingInPlaceGivesWhatACopyGives)
{
    for (const char* keyword : {"anim", "environment"})
    {
        SCOPED_TRACE(keyword);
        const std::vector<std::string> arguments = keyword == std::string("anim")
                                                       ? std::vector<std::string>{"2", "2", "1"}
                                                       : std::vector<std::string>{"4"};
        // Two separate effects are needed, since a single one would have advanced by the time of
        // its second Apply.
        auto copying = CreateVertexEffect(keyword, arguments);
        auto inPlace = CreateVertexEffect(keyword, arguments);
        CPVertex vertices[2] = {Vertex(0.5f, 0.5f), Vertex(1.0f, 0.0f)};
        CPVertex copied[2];
        FrameStep = 1.5f;
        // The copy must come first, because the in-place call overwrites the source vertices.
        copying->Apply(copied, vertices, 2);
        inPlace->Apply(vertices, vertices, 2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(vertices[i].uv0.x, copied[i].uv0.x);
            EXPECT_EQ(vertices[i].uv1.y, copied[i].uv1.y);
        }
    }
}
