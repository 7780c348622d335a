/*
 * Compiles effect texts and checks which parameters and techniques are found, how passes are run,
 * how values are shared through a pool and which texts are refused. Handles come from lookups by
 * name or from walking the techniques, and are then passed back to the same effect to set values
 * or choose a technique. Passes run between Begin and End, after a technique has been chosen. Each
 * effect or pool created is released by its test.
 */
#include "platform/gfx/Effect.h"
#include "platform/gfx/Device.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace
{

// Holds text that could mislead a simple scanner: comments, a #define, a semicolon inside a string
// annotation, a struct, functions with parameters of their own, and a static variable, which is
// not a parameter.
const char* const kLitEffect = R"(
// lit surface
#define UNUSED 1
shared float4x4 g_mViewProjection : VIEWPROJECTION;
shared float4 g_vLight = {0, 0, 1, 0};
float time;
static float scale = 2.0;
texture tex0;
texture tex1 < string name = "a;b"; >;
sampler s0 = sampler_state { Texture = <tex0>; MinFilter = Linear; };
struct VS_OUT { float4 pos : POSITION; };
/* a block
   comment */
VS_OUT VS(float4 pos : POSITION) { VS_OUT o; o.pos = pos; return o; }
float4 PS(VS_OUT i) : COLOR { return float4(1, 1, 1, 1); }
technique Fast < int level = 1; > { pass P0 { VertexShader = compile vs_2_0 VS(); } }
technique Full { pass P0 {} pass P1 {} }
)";

Effect* Compile(Device& device, const std::string& text, EffectPool* pool = nullptr)
{
    Effect* effect = nullptr;
    EXPECT_EQ(CreateEffect(device, text.data(), text.size(), pool, &effect), kOk);
    return effect;
}

} // namespace

TEST(GfxEffect, FindsParametersAndTechniquesByName)
{
    Device device;
    Effect* effect = Compile(device, kLitEffect);
    ASSERT_NE(effect, nullptr);
    for (const char* name : {"g_mViewProjection", "g_vLight", "time", "tex0", "tex1", "s0"})
        EXPECT_NE(effect->GetParameterByName(name), nullptr) << name;
    // Statics, functions, structs, function arguments and techniques are not parameters; tex2 does
    // not occur in the text at all.
    for (const char* name : {"scale", "VS", "PS", "VS_OUT", "pos", "tex2", "Fast"})
        EXPECT_EQ(effect->GetParameterByName(name), nullptr) << name;
    EXPECT_EQ(effect->Parameter(effect->GetParameterByName("g_mViewProjection"))->decl.semantic,
              "VIEWPROJECTION");

    EffectHandle first = nullptr, second = nullptr, third = nullptr;
    // A null handle starts the walk at the first technique, and each handle found leads to the
    // next. Past the last one the call hands back null.
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &first), kOk);
    EXPECT_EQ(effect->GetTechniqueName(first), "Fast");
    effect->FindNextValidTechnique(first, &second);
    EXPECT_EQ(second, effect->GetTechniqueByName("Full"));
    effect->FindNextValidTechnique(second, &third);
    EXPECT_EQ(third, nullptr);

    ASSERT_EQ(effect->SetTechnique(second), kOk);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes), kOk);
    EXPECT_EQ(passes, 2u);
    // Full has two passes, 0 and 1, so 2 is refused. The refusal leaves the effect ready to begin
    // a valid pass.
    EXPECT_EQ(effect->BeginPass(2), kGfxInvalidCall);
    EXPECT_EQ(effect->BeginPass(1), kOk);
    EXPECT_EQ(effect->EndPass(), kOk);
    EXPECT_EQ(effect->End(), kOk);
    effect->Release();
}

TEST(GfxEffect, SharedParametersLiveInThePool)
{
    Device device;
    EffectPool* pool = nullptr;
    CreateEffectPool(&pool);
    Effect* first = Compile(device, kLitEffect, pool);
    Effect* second = Compile(device, kLitEffect, pool);
    Effect* outside = Compile(device, kLitEffect);

    first->SetFloat(first->GetParameterByName("g_vLight"), 0.5f);
    first->SetFloat(first->GetParameterByName("time"), 3.0f);
    // Set through one effect and read through the other, since both were compiled with the same
    // pool. The value of time is not declared shared and stays with the first effect.
    EXPECT_EQ(second->GetFloats(second->GetParameterByName("g_vLight")), std::vector<float>{0.5f});
    EXPECT_TRUE(second->GetFloats(second->GetParameterByName("time")).empty());
    // Empty although the text gives g_vLight an initial value: GetFloats does not report the
    // initialiser.
    EXPECT_TRUE(outside->GetFloats(outside->GetParameterByName("g_vLight")).empty());
    EXPECT_TRUE(pool->Holds("g_mViewProjection"));
    EXPECT_FALSE(pool->Holds("time"));

    // A handle of another effect is not a parameter of this one.
    EXPECT_EQ(second->SetFloat(first->GetParameterByName("time"), 1.0f), kGfxInvalidCall);

    first->Release();
    second->Release();
    outside->Release();
    pool->Release(); // the effects held their own references
}

TEST(GfxEffect, TextsThatDoNotCompile)
{
    Device device;
    const struct
    {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"  // only a comment\n", "nothing but comments"},
        {"float4x4 g_m; texture tex0;", "no technique"},
        {"technique T { pass P {}", "unclosed technique"},
        {"float4 PS() : COLOR { return 0; ", "unclosed function"},
        {"technique T { pass P {} } /* open", "unterminated comment"},
        {"float x = 1 technique T { pass P {} }", "statement never ends"},
    };
    for (const auto& c : cases)
    {
        // A non-null dummy, never dereferenced, which shows that a failed compile sets the result
        // to null.
        Effect* effect = reinterpret_cast<Effect*>(1);
        std::string errors;
        EXPECT_EQ(
            CreateEffect(device, c.text, std::string(c.text).size(), nullptr, &effect, &errors),
            kGfxInvalidData)
            << c.why;
        EXPECT_EQ(effect, nullptr) << c.why;
        EXPECT_FALSE(errors.empty()) << c.why;
    }
    // The text is valid here, so the failure comes from the device. It must leave no resource
    // counted as alive.
    device.FailNext(GfxOp::CreateEffect);
    Effect* effect = nullptr;
    const std::string good = "technique T { pass P {} }";
    EXPECT_LT(CreateEffect(device, good.data(), good.size(), nullptr, &effect), 0);
    EXPECT_EQ(device.LiveResourceCount(), 0u);
}
