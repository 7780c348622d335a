#include "interface/PInputManager.h"

#include <cmath>
#include <limits>

namespace
{
CPInputManager* currentInputManager = nullptr;

int32_t Truncated(float value)
{
    if (std::isnan(value))
        return 0;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
} // namespace

CPInputManager* GetInputManager()
{
    return currentInputManager;
}

CPInputManager::CPInputManager()
{
    currentInputManager = this;
}

CPInputManager::~CPInputManager()
{
    if (currentInputManager == this)
        currentInputManager = nullptr;
}

void CPInputManager::SetMousePosition(float x, float y)
{
    mouseX = x;
    mouseY = y;
}

void CPInputManager::GetMousePosition(int32_t& x, int32_t& y) const
{
    x = Truncated(mouseX);
    y = Truncated(mouseY);
}
