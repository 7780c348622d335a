#pragma once

#include "platform/gfx/EffectPool.h"
#include "platform/gfx/EffectSource.h"
#include "platform/gfx/Resource.h"
#include "platform/gfx/math/Matrix.h"

#include <memory>
#include <string>
#include <vector>

namespace plat
{

struct EffectParameter
{
    EffectParameterDecl decl;
    std::shared_ptr<EffectValue> value; // shared with the pool for "shared" parameters
};

using EffectHandle = const void*;

// A compiled effect: its parameters and techniques found by name, the selected technique,
// the values set on it, and how often it was told of a lost and a reset device.
class Effect : public GfxResource
{
  public:
    Effect(Device* device, const EffectSource& source, EffectPool* pool);
    ~Effect() override;

    // Null when the effect has no such name.
    EffectHandle GetParameterByName(const std::string& name) const;
    EffectHandle GetTechniqueByName(const std::string& name) const;
    const EffectParameter* Parameter(EffectHandle handle) const;
    size_t GetParameterCount() const { return parameters.size(); }

    // The technique after `previous` (null: the first); every declared technique is valid.
    GfxResult FindNextValidTechnique(EffectHandle previous, EffectHandle* next) const;
    GfxResult SetTechnique(EffectHandle technique);
    EffectHandle GetCurrentTechnique() const { return current; }
    const std::string& GetTechniqueName(EffectHandle technique) const;

    GfxResult SetFloat(EffectHandle parameter, float value);
    GfxResult SetFloats(EffectHandle parameter, const float* values, size_t count);
    GfxResult SetVector(EffectHandle parameter, const Vector4& value);
    GfxResult SetMatrix(EffectHandle parameter, const Matrix& value);
    GfxResult SetTexture(EffectHandle parameter, Texture* texture);
    // The floats last set on a parameter (empty when never set).
    std::vector<float> GetFloats(EffectHandle parameter) const;
    Texture* GetTexture(EffectHandle parameter) const;

    GfxResult Begin(uint32_t* passes);
    GfxResult BeginPass(uint32_t pass);
    GfxResult EndPass();
    GfxResult End();

    GfxResult OnLostDevice();
    GfxResult OnResetDevice();
    bool IsLost() const { return lost; }
    uint32_t GetLostCount() const { return lostCount; }
    uint32_t GetResetCount() const { return resetCount; }
    EffectPool* GetPool() const { return pool; }

  private:
    EffectParameter* Writable(EffectHandle handle);

    std::vector<std::unique_ptr<EffectParameter>> parameters;
    std::vector<std::unique_ptr<EffectTechniqueDecl>> techniques;
    EffectPool* pool;
    EffectHandle current = nullptr;
    bool begun = false;
    bool inPass = false;
    bool lost = false;
    uint32_t lostCount = 0;
    uint32_t resetCount = 0;
};

// Compiles effect text held in memory. Text that is empty, unbalanced or without a technique
// fails with kGfxInvalidData and a message in `errors`.
GfxResult CreateEffect(Device& device, const void* data, size_t size, EffectPool* pool,
                       Effect** effect, std::string* errors = nullptr);

} // namespace plat
