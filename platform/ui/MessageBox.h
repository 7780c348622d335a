#pragma once

#include <string>

namespace plat
{
// A modal message box with an OK button; returns when it is closed. Without a display the
// message goes to the standard error stream.
void ShowMessageBox(const std::string& text, const std::string& title);
} // namespace plat
