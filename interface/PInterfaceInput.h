#pragma once

#include <cstdint>

// The mouse and keyboard as they reach the interfaces of InterfaceList.

// Sends "mouse_move" with the position as fractions of the screen ("%.2f,%.2f"; 0 for a
// screen size of 0) to the "interface" category, then moves every interface's mouse.
void DispatchMouseMove(float x, float y);
// A mouse press or release goes to the hovered element of every active interface; an
// element whose look changed has its interface's quads rebuilt.
void DispatchMouseDown(int32_t button, float x, float y);
void DispatchMouseUp(int32_t button, float x, float y);
// Keyboard stepping on every interface of InterfaceList, in order.
void StepMenuRight();
void StepMenuLeft();
