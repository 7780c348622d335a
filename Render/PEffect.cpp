/*
 * Loads one effect, compiles it on the renderer's device and keeps the handles that drawing sets.
 * Load leads the work: it splits the description, drops the former effect, reads and compiles the
 * file, then picks a technique and looks up handles on the result. Device loss and reset are
 * passed on while an effect is held.
 */
#include "Render/PEffect.h"

#include "Render/PDeviceErrors.h"
#include "Render/PEffectManager.h"
#include "Render/PRender.h"
#include "core/PFileReader.h"
#include "core/PTokenizer.h"

CPEffect::~CPEffect()
{
    // The manager's cache holds plain pointers, so the entry has to go before the object does.
    if (CPEffectManager* manager = GetEffectManager())
        manager->RemoveEffect(this);
    if (effect)
        effect->Release();
}

void CPEffect::OnLostDevice()
{
    if (effect)
        effect->OnLostDevice();
}

void CPEffect::OnResetDevice()
{
    if (effect)
        effect->OnResetDevice();
}

// Null when the file could not be read or does not compile; a compile failure is reported.
plat::Effect* CPEffect::Compile(const CPFileReader& reader, plat::EffectPool* pool) const
{
    CPRender* renderer = GetRenderer();
    plat::Device* device = renderer ? renderer->GetDevice() : nullptr;
    if (!device)
        return nullptr;
    plat::Effect* compiled = nullptr;
    const plat::GfxResult result = plat::CreateEffect(
        *device, reader.GetData(), static_cast<size_t>(reader.GetLength()), pool, &compiled);
    if (result < 0)
        ReportGfxError("Render/PEffect", __LINE__, result);
    return compiled;
}

bool CPEffect::Load(const std::string& newDescription)
{
    description = newDescription;
    CPTokenizer tokenizer(newDescription, ",");
    std::string file, token;
    tokenizer.NextToken(file);
    bool shared = false;
    while (tokenizer.NextToken(token))
        shared = shared || token == "shared";

    CPEffectManager* manager = GetEffectManager();
    plat::EffectPool* pool = shared && manager ? manager->GetEffectPool() : nullptr;
    // The old effect goes first, so a load that fails leaves none behind.
    if (effect)
        effect->Release();
    effect = nullptr;
    CPFileReader reader("Data\\Effects\\" + file);
    if (reader.Load() >= 0)
        effect = Compile(reader, pool);
    else
    {
        // A missing file is replaced silently, and never into the pool.
        CPFileReader fallback("Data\\Effects\\simple.fx");
        if (fallback.Load() >= 0)
            effect = Compile(fallback, nullptr);
    }
    if (!effect)
        return false;

    if (shared && manager)
        manager->AdoptSharedEffect(this);
    plat::EffectHandle technique = nullptr;
    effect->FindNextValidTechnique(nullptr, &technique);
    effect->SetTechnique(technique);
    FindHandles();
    return true;
}

// Counts up from tex0 to the first missing name: with tex0, tex1 and tex3, two handles are kept.
void CPEffect::FindHandles()
{
    textureHandles.clear();
    timeHandle = effect->GetParameterByName("time");
    for (int n = 0;; ++n)
    {
        plat::EffectHandle handle = effect->GetParameterByName("tex" + std::to_string(n));
        if (!handle)
            break;
        textureHandles.push_back(handle);
    }
}
