#pragma once

#include <cstdint>

// The input manager as the interface uses it: the mouse position in screen pixels, which
// the driver keeps current. No input device is opened.
class CPInputManager
{
  public:
    CPInputManager();
    virtual ~CPInputManager();
    CPInputManager(const CPInputManager&) = delete;
    CPInputManager& operator=(const CPInputManager&) = delete;

    void SetMousePosition(float x, float y);
    // The position truncated toward zero (a position past the 32-bit range saturates).
    void GetMousePosition(int32_t& x, int32_t& y) const;

    float mouseX = 0.0f;
    float mouseY = 0.0f;
};

// The single manager, or null while none exists.
CPInputManager* GetInputManager();
