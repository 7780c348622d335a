#include "Render/PPartAnimation.h"

#include "core/PGameObject.h"
#include "core/PTime.h"

#include <algorithm>
#include <cmath>

namespace
{
// Keys 0 .. n - 3 start the segments that play; fewer than 3 keys play none.
constexpr size_t kMinKeys = 3;
// Every pass a step crosses posts "animation_end", but an absurd step (a key list of
// microseconds, or a step of hours) would post thousands of them and, once the clock is
// too large for a duration to change it, never finish: past this many passes in one step
// the remaining whole passes are dropped unposted.
constexpr int32_t kMaxPassesPerStep = 1000;
} // namespace

void CPPartAnimation::SetKeys(const std::vector<plat::Matrix>& matrices,
                              const std::vector<float>& durations)
{
    const size_t n = std::min(matrices.size(), durations.size());
    keys.assign(matrices.begin(), matrices.begin() + static_cast<std::ptrdiff_t>(n));
    keyDurations.clear();
    for (size_t i = 0; i < n; ++i)
        keyDurations.push_back(std::isfinite(durations[i]) && durations[i] > 0.0f ? durations[i]
                                                                                  : 0.0f);
    keyClock = 0.0f;
    keyIndex = 0;
}

void CPPartAnimation::CopyFrom(CPRef sourceRef)
{
    const auto* source = dynamic_cast<const CPPartAnimation*>(sourceRef.Get());
    if (!source || source == this)
        return;
    keys = source->keys;
    keyDurations = source->keyDurations;
    loop = source->loop;
}

CPRef CPPartAnimation::CloneFor(CPGameObject* owner) const
{
    auto* copy = new CPPartAnimation;
    copy->CopyFrom(CPRef(const_cast<CPPartAnimation*>(this)));
    copy->part = owner;
    return copy;
}

int32_t CPPartAnimation::Update()
{
    if (keys.size() < kMinKeys)
    {
        // Nothing to play: hold the first key, if there is one, and finish quietly.
        Pose();
        Stop();
        return 0;
    }
    keyClock += FrameStep;
    Advance();
    Pose();
    return 0;
}

bool CPPartAnimation::Start()
{
    // An animation that ended must not carry its last key index into a new run.
    keyClock = 0.0f;
    keyIndex = 0;
    return IPProcess::Start();
}

void CPPartAnimation::Advance()
{
    const int32_t end = static_cast<int32_t>(keys.size()) - 2;
    // A run that ended holds its last key until it is started again; a key index the keys
    // no longer reach (a copy took fewer keys) starts a loop over.
    if (keyIndex < 0 || keyIndex >= end)
    {
        if (!loop)
        {
            keyIndex = end;
            return;
        }
        keyIndex = 0;
    }
    float cycle = 0.0f;
    for (int32_t i = 0; i < end; ++i)
        cycle += keyDurations[static_cast<size_t>(i)];
    if (loop && cycle <= 0.0f)
    {
        // Every key passes at once: a loop would never consume the clock.
        keyClock = 0.0f;
        return;
    }
    int32_t passes = 0;
    while (keyClock > keyDurations[static_cast<size_t>(keyIndex)])
    {
        keyClock -= keyDurations[static_cast<size_t>(keyIndex)];
        ++keyIndex;
        if (keyIndex != end)
            continue;
        if (!loop)
        {
            End();
            Stop();
            return;
        }
        keyIndex = 0;
        End();
        if (++passes == kMaxPassesPerStep)
            keyClock = std::fmod(keyClock, cycle);
    }
}

void CPPartAnimation::End()
{
    if (part)
        part->OnAnimationEnd();
}

void CPPartAnimation::Pose() const
{
    if (!part || keys.empty())
        return;
    const size_t index = std::min(static_cast<size_t>(std::max(keyIndex, 0)), keys.size() - 1);
    const plat::Matrix& from = keys[index];
    const plat::Matrix& to = keys[std::min(index + 1, keys.size() - 1)];
    const float d = keyDurations[index];
    // Past the end of a key (a stopped animation's left-over clock) the pose stays on it.
    const float a = d > 0.0f ? std::clamp(keyClock / d, 0.0f, 1.0f) : 0.0f;
    plat::Matrix pose;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pose.m[r][c] = from.m[r][c] + a * (to.m[r][c] - from.m[r][c]);
    part->SetPoseMatrix(pose);
    part->UpdateTransforms();
}
