/*
 * Checks how effects are created from description strings, cached, pooled and replaced when their
 * file is missing or broken. A description is a file name followed by comma-separated options, of
 * which "shared" puts the compiled effect into the manager's pool. The first shared effect also
 * supplies the manager's parameter handles, and these are cleared when it is deleted. Effects and
 * manager know of each other, so the tests destroy them in both orders.
 */
#include "RenderFixture.h"

#include "core/PErrorLog.h"

namespace
{

// Declares neither g_vLightColor nor tex2, and the handle checks rely on both gaps.
const char* const kLit = R"(
shared float4x4 g_mViewInv;
shared float4 g_vLight;
shared float4x4 g_mWorldViewProjection;
float time;
texture tex0;
texture tex1;
texture tex3;
technique Lit { pass P0 {} }
)";

class EffectManagerTest : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Write("Data/Effects/lit.fx", kLit);
        Write("Data/Effects/simple.fx", "technique Simple { pass P0 {} }");
        Write("Data/Effects/error.fx", "technique Error { pass P0 {} }");
        plat::EffectPool* pool = nullptr;
        plat::CreateEffectPool(&pool);
        effects->SetEffectPool(pool);
        // Drops the creator's reference; the manager goes on using the pool, as the later pool
        // checks show.
        pool->Release();
    }

    // The reference returned by GetEffect ends here, yet the effect lives on, so tests that want
    // it gone delete it themselves.
    CPEffect* Get(const std::string& description)
    {
        return effects->GetEffect(description).As<CPEffect>();
    }

    static std::string Technique(const CPEffect* effect)
    {
        plat::Effect* compiled = effect->GetEffect();
        return compiled ? compiled->GetTechniqueName(compiled->GetCurrentTechnique()) : "none";
    }
};

} // namespace

TEST_F(EffectManagerTest, DescriptionsAndSharing)
{
    CPEffect* plain = Get("lit.fx");
    CPEffect* shared = Get("lit.fx,shared");
    CPEffect* capital = Get("lit.fx,Shared");
    CPEffect* later = Get("lit.fx,other,shared");
    EXPECT_EQ(Get("lit.fx"), plain);
    // The whole description is the key, so four spellings of one file make four entries, and the
    // repeated "lit.fx" adds none.
    EXPECT_EQ(effects->GetCache().size(), 4u);
    EXPECT_NE(plain->GetEffect(), shared->GetEffect());

    const plat::EffectPool* pool = effects->GetEffectPool();
    EXPECT_EQ(plain->GetEffect()->GetPool(), nullptr);
    EXPECT_EQ(shared->GetEffect()->GetPool(), pool);
    EXPECT_EQ(capital->GetEffect()->GetPool(), nullptr); // the option is case-sensitive
    EXPECT_EQ(later->GetEffect()->GetPool(), pool);

    // The first shared effect provides the handles; the second changes nothing.
    EXPECT_EQ(effects->GetSharedEffect(), shared);
    const auto& handles = effects->GetSharedHandles();
    plat::Effect* compiled = shared->GetEffect();
    EXPECT_EQ(handles[0], compiled->GetParameterByName("g_mViewInv"));
    EXPECT_EQ(handles[1], compiled->GetParameterByName("g_vLight"));
    // A missing parameter leaves a null in its place, so the handles after it keep their
    // positions.
    EXPECT_EQ(handles[2], nullptr); // g_vLightColor is not declared
    EXPECT_EQ(handles[3], compiled->GetParameterByName("g_mWorldViewProjection"));
    EXPECT_NE(handles[3], nullptr);

    // tex0 and tex1 are found; tex3 is past the first gap.
    ASSERT_EQ(plain->GetTextureHandles().size(), 2u);
    EXPECT_EQ(plain->GetTextureHandles()[1], plain->GetEffect()->GetParameterByName("tex1"));
    EXPECT_NE(plain->GetTimeHandle(), nullptr);
    EXPECT_EQ(Technique(plain), "Lit");
    EXPECT_EQ(plain->GetTypeName(), "CPEffect - lit.fx");
}

TEST_F(EffectManagerTest, MissingAndBrokenFilesFallBack)
{
    // A missing file compiles "simple.fx" in its place, never into the pool.
    CPEffect* missing = Get("gone.fx,shared");
    EXPECT_EQ(Technique(missing), "Simple");
    EXPECT_EQ(missing->GetDescription(), "gone.fx,shared");
    EXPECT_EQ(missing->GetEffect()->GetPool(), nullptr);

    Write("Data/Effects/broken.fx", "technique T { pass P0 {}");
    std::vector<std::string> reports;
    GetErrorLog()->SetSink([&](int32_t, const std::string& text) { reports.push_back(text); });
    CPEffect* broken = Get("broken.fx");
    // The sink refers to the local vector of reports and must be removed before that vector goes.
    GetErrorLog()->SetSink({});
    EXPECT_EQ(Technique(broken), "Error");
    // Unlike a missing file, a broken one gives an effect that carries the name of the fallback,
    // while the cache still finds it under the name asked for.
    EXPECT_EQ(broken->GetDescription(), "error.fx");
    EXPECT_EQ(effects->FindEffect("broken.fx"), broken);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Render/PEffect"), std::string::npos);
    // Answered from the cache, without compiling the broken file again.
    EXPECT_EQ(Get("broken.fx"), broken);

    // Without "simple.fx" a missing file gets the error effect, the same one every time.
    std::filesystem::remove(root / "Data/Effects/simple.fx");
    CPEffect* lost = Get("lost.fx");
    EXPECT_EQ(Technique(lost), "Error");
    EXPECT_EQ(Get("lost.fx"), lost);

    // Without "error.fx" as well there is an effect record with nothing in it.
    std::filesystem::remove(root / "Data/Effects/error.fx");
    CPEffect* empty = Get("void.fx");
    EXPECT_EQ(empty->GetEffect(), nullptr);
    EXPECT_TRUE(empty->GetTextureHandles().empty());
    EXPECT_EQ(empty->GetTimeHandle(), nullptr);
    empty->OnLostDevice(); // nothing to tell, nothing to crash
}

TEST_F(EffectManagerTest, TheSharedEffectAndItsHandlesGoWithIt)
{
    CPEffect* first = Get("lit.fx,shared");
    ASSERT_EQ(effects->GetSharedEffect(), first);
    delete first;
    EXPECT_EQ(effects->GetSharedEffect(), nullptr);
    for (plat::EffectHandle handle : effects->GetSharedHandles())
        EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(effects->FindEffect("lit.fx,shared"), nullptr);

    // With the place free again, the next shared effect takes it, whatever other options it names.
    CPEffect* next = Get("lit.fx,again,shared");
    EXPECT_EQ(effects->GetSharedEffect(), next);
    EXPECT_EQ(effects->GetSharedHandles()[0], next->GetEffect()->GetParameterByName("g_mViewInv"));
}

TEST_F(EffectManagerTest, EffectsMayOutliveTheirManager)
{
    CPEffect* effect = Get("lit.fx");
    CPEffect* other = Get("simple.fx");
    delete other; // while the manager lives: its entry goes
    EXPECT_EQ(effects->FindEffect("simple.fx"), nullptr);
    effects.reset();
    EXPECT_EQ(GetEffectManager(), nullptr);
    // The effect's destructor has to cope with there being no manager to take its entry from.
    delete effect; // program exit order: the manager went first
    // Fills the fixture's member again, so that it is not left empty after the test.
    effects = std::make_unique<CPEffectManager>();
}
