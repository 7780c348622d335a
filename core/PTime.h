#pragma once

#include <cstdint>

// The frame's clock, set by the driver before the processes run each frame.
extern float FrameStep;     // seconds of this frame; what scripts read through GetDeltaTime
extern double TotalTime;    // seconds since the engine started; animations choose frames by it
extern int32_t FrameSerial; // counts frames
