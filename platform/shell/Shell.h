#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{
// Whether a text may be handed to the desktop or a web view as a web address: it starts with
// "http://" or "https://" in any case, is valid UTF-8 and holds no control character (C0, DEL
// or C1, NUL included). Any other scheme would let a setting or a script open local files or
// run handlers.
bool IsWebAddress(std::string_view text);

// What the desktop's "open" does, said by the caller rather than guessed from the file: the
// launcher starts its own programs and opens everything else. None of them waits or goes
// through a shell; each reports a failure on standard error and answers whether it started.

// Starts a program of the game folder with no arguments ("X.exe" also finds "X").
bool LaunchProgram(const std::string& name);
// Hands a document (or folder) of the game folder to xdg-open, whatever its mode bits.
bool OpenDocument(const std::string& name);
// Hands a web address to xdg-open; anything IsWebAddress refuses is not handed over.
bool OpenWebAddress(const std::string& address);

// Starts a program by argument vector without waiting; the first element is looked up
// on PATH when it holds no slash.
bool StartProgram(const std::vector<std::string>& argv);

// Tests put a recorder here; an empty function restores real starting.
void SetProgramStarter(std::function<bool(const std::vector<std::string>&)> starter);
} // namespace plat
