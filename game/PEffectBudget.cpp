/*
 * Counts the frame's effects and starts over at the first request under a new FrameSerial, so no
 * call at the start of a frame is needed.
 */
#include "game/PEffectBudget.h"

#include "core/PTime.h"

#include <algorithm>

namespace
{
int32_t spent = 0;
int32_t spentSerial = 0;

void Refill()
{
    if (spentSerial != FrameSerial)
    {
        spentSerial = FrameSerial;
        spent = 0;
    }
}
} // namespace

int32_t CPEffectBudget::Left()
{
    Refill();
    return kPerFrame - spent;
}

int32_t CPEffectBudget::Take(int32_t count)
{
    // With 35 spent, a request for 10 gets 5.
    const int32_t granted = std::clamp(count, 0, Left());
    spent += granted;
    return granted;
}

int32_t CPEffectBudget::Spent()
{
    Refill();
    return spent;
}

void CPEffectBudget::Reset()
{
    spentSerial = FrameSerial;
    spent = 0;
}
