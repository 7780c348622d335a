/*
 * Builds an effect from source text and keeps the values set on its parameters. CreateEffect
 * parses the text first and constructs an Effect only when that succeeds. Handles are the
 * addresses of the parameter and technique objects the effect owns; lookups compare those
 * addresses, so an unknown handle is turned away without being dereferenced. Rendering goes
 * through SetTechnique, Begin, BeginPass, EndPass and End, with `begun` and `inPass` tracking how
 * far that sequence has got.
 */
#include "platform/gfx/Effect.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"

namespace plat
{

Effect::Effect(Device* device, const EffectSource& source, EffectPool* pool)
    : GfxResource(device, Kind::Effect, Pool::Managed), pool(pool)
{
    // This reference keeps the pool alive as long as the effect; the destructor gives it back.
    if (pool)
        pool->AddRef();
    for (const EffectParameterDecl& decl : source.parameters)
    {
        auto parameter = std::make_unique<EffectParameter>();
        parameter->decl = decl;
        // A "shared" parameter takes the pool's value for its name, so a value set through one
        // effect is read through the others in that pool. Without a pool it gets a private value.
        parameter->value =
            decl.shared && pool ? pool->Share(decl.name) : std::make_shared<EffectValue>();
        parameters.push_back(std::move(parameter));
    }
    // Each declaration sits in its own allocation, so its address, which serves as the handle,
    // stays put when the vector grows.
    for (const EffectTechniqueDecl& technique : source.techniques)
        techniques.push_back(std::make_unique<EffectTechniqueDecl>(technique));
}

Effect::~Effect()
{
    // This may be the last reference and delete the pool. Shared values outlive it, because the
    // parameters hold them through shared_ptr.
    if (pool)
        pool->Release();
}

EffectHandle Effect::GetParameterByName(const std::string& name) const
{
    for (const auto& parameter : parameters)
        if (parameter->decl.name == name)
            return parameter.get();
    return nullptr;
}

EffectHandle Effect::GetTechniqueByName(const std::string& name) const
{
    for (const auto& technique : techniques)
        if (technique->name == name)
            return technique.get();
    return nullptr;
}

// Null, a technique's handle or another effect's handle matches nothing here and yields null.
const EffectParameter* Effect::Parameter(EffectHandle handle) const
{
    for (const auto& parameter : parameters)
        if (parameter.get() == handle)
            return parameter.get();
    return nullptr;
}

EffectParameter* Effect::Writable(EffectHandle handle)
{
    // The cast is legal because the parameters are owned as non-const objects; only the lookup
    // adds const.
    return const_cast<EffectParameter*>(Parameter(handle));
}

GfxResult Effect::FindNextValidTechnique(EffectHandle previous, EffectHandle* next) const
{
    if (!next)
        return kGfxInvalidCall;
    *next = nullptr;
    size_t start = 0;
    if (previous)
    {
        while (start < techniques.size() && techniques[start].get() != previous)
            ++start;
        if (start == techniques.size())
            return kGfxInvalidCall;
        // With techniques A and B, passing A gives index 1 and so B; passing B gives index 2,
        // which leaves `next` null with kOk and so ends the enumeration.
        ++start;
    }
    if (start < techniques.size())
        *next = techniques[start].get();
    return kOk;
}

GfxResult Effect::SetTechnique(EffectHandle technique)
{
    for (const auto& known : techniques)
        if (known.get() == technique)
        {
            // Only addresses found in `techniques` are stored, which is what makes the casts in
            // Begin and BeginPass valid.
            current = technique;
            return kOk;
        }
    return kGfxInvalidCall;
}

const std::string& Effect::GetTechniqueName(EffectHandle technique) const
{
    static const std::string none;
    for (const auto& known : techniques)
        if (known.get() == technique)
            return known->name;
    return none;
}

GfxResult Effect::SetFloats(EffectHandle handle, const float* values, size_t count)
{
    EffectParameter* parameter = Writable(handle);
    if (!parameter || (!values && count))
        return kGfxInvalidCall;
    // Replaces the whole array, so a zero count empties it, and null `values` are accepted in that
    // case.
    parameter->value->floats.assign(values, values + count);
    return kOk;
}

GfxResult Effect::SetFloat(EffectHandle handle, float value)
{
    return SetFloats(handle, &value, 1);
}

GfxResult Effect::SetVector(EffectHandle handle, const Vector4& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    return SetFloats(handle, values, 4);
}

GfxResult Effect::SetMatrix(EffectHandle handle, const Matrix& value)
{
    return SetFloats(handle, &value.m[0][0], 16);
}

GfxResult Effect::SetTexture(EffectHandle handle, Texture* texture)
{
    EffectParameter* parameter = Writable(handle);
    if (!parameter)
        return kGfxInvalidCall;
    parameter->value->texture = texture;
    return kOk;
}

std::vector<float> Effect::GetFloats(EffectHandle handle) const
{
    const EffectParameter* parameter = Parameter(handle);
    return parameter ? parameter->value->floats : std::vector<float>{};
}

Texture* Effect::GetTexture(EffectHandle handle) const
{
    const EffectParameter* parameter = Parameter(handle);
    return parameter ? parameter->value->texture : nullptr;
}

GfxResult Effect::Begin(uint32_t* passes)
{
    if (begun || !current)
        return kGfxInvalidCall;
    begun = true;
    if (passes)
        *passes = static_cast<uint32_t>(static_cast<const EffectTechniqueDecl*>(current)->passes);
    return kOk;
}

GfxResult Effect::BeginPass(uint32_t pass)
{
    const auto* technique = static_cast<const EffectTechniqueDecl*>(current);
    // `begun` is tested first: it implies a current technique, so `technique` is not null when its
    // passes are read. With two passes, 0 and 1 are accepted.
    if (!begun || inPass || pass >= static_cast<uint32_t>(technique->passes))
        return kGfxInvalidCall;
    inPass = true;
    return kOk;
}

GfxResult Effect::EndPass()
{
    if (!inPass)
        return kGfxInvalidCall;
    inPass = false;
    return kOk;
}

GfxResult Effect::End()
{
    if (!begun)
        return kGfxInvalidCall;
    // A pass still open is closed as well, so the next Begin can be followed by BeginPass.
    begun = false;
    inPass = false;
    return kOk;
}

GfxResult Effect::OnLostDevice()
{
    lost = true;
    ++lostCount;
    return kOk;
}

GfxResult Effect::OnResetDevice()
{
    lost = false;
    ++resetCount;
    return kOk;
}

GfxResult CreateEffect(Device& device, const void* data, size_t size, EffectPool* pool,
                       Effect** effect, std::string* errors)
{
    if (!effect)
        return kGfxInvalidCall;
    *effect = nullptr;
    // Parsing comes before the injected failure is consumed, so malformed text does not use one
    // up.
    std::string message;
    EffectSource source;
    const std::string text = data ? std::string(static_cast<const char*>(data), size) : "";
    if (!ParseEffectSource(text, source, message))
    {
        if (errors)
            *errors = message;
        return kGfxInvalidData;
    }
    if (device.ConsumeFailure(GfxOp::CreateEffect))
        return kOutOfMemory;
    *effect = new Effect(&device, source, pool);
    return kOk;
}

} // namespace plat
