#pragma once

#include <string>

namespace testproc
{
// Asks a window on the display to close, the way a window manager's close button does.
// False when the X library or the display is not at hand.
bool RequestClose(const std::string& display, const std::string& window);
} // namespace testproc
