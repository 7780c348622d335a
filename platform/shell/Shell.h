#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plat
{
// What "open" was asked to do: the program started (with its arguments), or
// nothing when it failed.
struct ShellRequest
{
    std::string target; // as the caller named it
    std::vector<std::string> argv;
};

// Opens a target as the desktop would: an executable file of the current folder is
// started ("X.exe" also finds "X"); a document or web address goes to xdg-open as one
// argument. Never waits, never goes through a shell. Answers whether it started.
bool ShellOpen(const std::string& target);

// Starts a program by argument vector without waiting; the first element is looked up
// on PATH when it holds no slash.
bool StartProgram(const std::vector<std::string>& argv);

// The argument vector ShellOpen would start, or empty when there is nothing to start.
std::vector<std::string> ShellCommandFor(const std::string& target);

// Tests put a recorder here; an empty function restores real starting.
void SetProgramStarter(std::function<bool(const std::vector<std::string>&)> starter);
} // namespace plat
