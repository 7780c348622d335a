/*
 * Defines the frame clock's shared globals, all starting at zero.
 */
#include "core/PTime.h"

float FrameStep = 0.0f;
double TotalTime = 0.0;
int32_t FrameSerial = 0;
