#pragma once

#include "Render/PDeviceObject.h"
#include "core/PObject.h"
#include "platform/gfx/Effect.h"

#include <string>
#include <vector>

class CPFileReader;

// One compiled effect from "Data\Effects" with the parameter handles the drawing pass sets.
class CPEffect : public IPObject, public IPDeviceObject
{
  public:
    CPEffect() = default;
    ~CPEffect() override;

    int32_t GetByteSize() const override { return 48; }
    std::string GetTypeName() const override { return "CPEffect - " + description; }
    void OnLostDevice() override;
    void OnResetDevice() override;

    // "file[,option...]": the option "shared" compiles the effect into the manager's pool.
    // True when an effect was created (the file itself or the "simple.fx" stand-in).
    bool Load(const std::string& description);

    plat::Effect* GetEffect() const { return effect; }
    const std::vector<plat::EffectHandle>& GetTextureHandles() const { return textureHandles; }
    plat::EffectHandle GetTimeHandle() const { return timeHandle; }
    const std::string& GetDescription() const { return description; }

  private:
    plat::Effect* Compile(const CPFileReader& reader, plat::EffectPool* pool) const;
    void FindHandles();

    std::vector<plat::EffectHandle> textureHandles;
    plat::Effect* effect = nullptr;
    plat::EffectHandle timeHandle = nullptr;
    std::string description;
};
