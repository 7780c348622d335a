#pragma once

#include "core/PObjectAnimation.h"
#include "core/PProcess.h"
#include "platform/gfx/math/Matrix.h"

#include <cstdint>
#include <vector>

class CPGameObject;

// Moves one part of a model along keyed matrices: each step advances the key clock by
// the frame step, blends the current key into the next one and gives the result to the
// part as its local matrix. Key n - 2 is the end of the list: a looping animation starts
// again at key 0 there, another one stops; the last key is only ever blended towards.
class CPPartAnimation : public IPProcess, public IPObjectAnimation
{
  public:
    int32_t GetByteSize() const override { return 56; }
    std::string GetTypeName() const override { return "CPPartAnimation"; }

    // Durations that are not positive numbers count as 0: such a key is passed at once.
    void SetKeys(const std::vector<plat::Matrix>& matrices, const std::vector<float>& durations);
    void CopyFrom(CPRef source);

    // Starts from key 0 again.
    bool Start() override;
    int32_t Update() override;
    int32_t GetStatus() const override { return 1; }

    void SetLoop(bool value) override { loop = value; }
    bool IsLooping() const { return loop; }
    CPRef CloneFor(CPGameObject* owner) const override;

    void SetPart(CPGameObject* value) { part = value; }
    CPGameObject* GetPart() const { return part; }
    int32_t GetKeyIndex() const { return keyIndex; }
    float GetKeyClock() const { return keyClock; }
    size_t GetKeyCount() const { return keys.size(); }

  private:
    // Advances over the keys the clock has passed.
    void Advance();
    void Pose() const;
    void End();

    std::vector<plat::Matrix> keys;
    std::vector<float> keyDurations;
    CPGameObject* part = nullptr;
    float keyClock = 0.0f;
    int32_t keyIndex = 0;
    bool loop = false;
};
