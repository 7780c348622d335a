// Effect text as the renderer compiles it: the outline is read, the effect built into a pool,
// and every parameter and technique it declares is then looked up and used.
#include "fuzz/FuzzCheck.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/EffectPool.h"
#include "platform/gfx/EffectSource.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// Walks the effect's techniques in step with the parsed outline: seen is the outline index of the
// current handle, so both must list them in the same order with the same pass counts.
void UseTechniques(plat::Effect& effect, const plat::EffectSource& source)
{
    plat::EffectHandle technique = nullptr;
    size_t seen = 0;
    // The handle is both cursor and result: null asks for the first technique, and a null result
    // ends the walk.
    while (effect.FindNextValidTechnique(technique, &technique) == plat::kOk && technique)
    {
        FuzzCheck(seen < source.techniques.size());
        FuzzCheck(effect.SetTechnique(technique) == plat::kOk);
        uint32_t passes = 0;
        FuzzCheck(effect.Begin(&passes) == plat::kOk);
        FuzzCheck(passes == static_cast<uint32_t>(source.techniques[seen].passes));
        // The cap bounds the work per input when a technique declares very many passes.
        for (uint32_t pass = 0; pass < passes && pass < 64; ++pass)
        {
            FuzzCheck(effect.BeginPass(pass) == plat::kOk);
            effect.EndPass();
        }
        // Pass indices start at zero, so with two passes 0 and 1 must begin and 2 must be refused.
        FuzzCheck(effect.BeginPass(passes) != plat::kOk);
        effect.End();
        ++seen;
    }
    FuzzCheck(seen == source.techniques.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::EffectSource source;
    std::string error;
    const bool parsed = plat::ParseEffectSource(text, source, error);
    FuzzCheck(parsed ? !source.techniques.empty() : !error.empty());

    plat::Device device;
    plat::EffectPool* pool = nullptr;
    plat::CreateEffectPool(&pool);
    plat::Effect* effect = nullptr;
    std::string errors;
    const plat::GfxResult made = plat::CreateEffect(device, data, size, pool, &effect, &errors);
    // Building must succeed exactly when parsing did, and a failed build must leave the pointer
    // null.
    FuzzCheck((made == plat::kOk) == parsed && (effect != nullptr) == parsed);
    if (effect)
    {
        FuzzCheck(effect->GetParameterCount() == source.parameters.size());
        const float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        for (const plat::EffectParameterDecl& decl : source.parameters)
        {
            FuzzCheck(!decl.name.empty() && !decl.type.empty());
            plat::EffectHandle handle = effect->GetParameterByName(decl.name);
            FuzzCheck(handle != nullptr);
            // Four floats must be accepted whatever type the parameter was declared with.
            FuzzCheck(effect->SetFloats(handle, values, 4) == plat::kOk);
            // One-way check: a shared parameter must be in the pool, but an unshared one is not
            // required to be absent.
            FuzzCheck(!decl.shared || pool->Holds(decl.name));
        }
        UseTechniques(*effect, source);
        effect->Release();
    }
    pool->Release();
    return 0;
}
