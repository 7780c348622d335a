#pragma once

#include <cstdint>

// The spark and wheel-dust effects share one budget of 40 a frame. It fills up again when
// the frame serial moves on, so a long race keeps its sparks.
class CPEffectBudget
{
  public:
    static constexpr int32_t kPerFrame = 40;

    // What is left of this frame's budget.
    static int32_t Left();
    // Takes up to `count` effects from this frame's budget; answers how many were granted.
    static int32_t Take(int32_t count);
    // Effects handed out this frame.
    static int32_t Spent();
    static void Reset();
};
