#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The headless driver: runs one Lua script against the engine in the current folder
// (the game folder), then drives a number of frames of a fixed step.
struct CPHostOptions
{
    int32_t frames = 0;
    double step = 1.0 / 60.0;
    bool stats = false;
    bool strict = false; // the first report of the error log ends the run
    int32_t skyscape = -1; // the level's skyscape number; none when negative
    std::string input;     // the input list fed to the interfaces; none when empty
    std::string files;     // the game folder's file list, checked first; none when empty
    std::string script;
};

// The arguments after the program name; false for anything that is not
// [--frames N] [--step SECONDS] [--stats] [--strict] [--files LIST] [--skyscape N]
// [--input FILE] SCRIPT.lua.
bool ParseHostOptions(const std::vector<std::string>& arguments, CPHostOptions& options);
const char* HostUsage();

// 0 when the script and every frame ran; 1 after a Lua error, reported on `errors`
// with its traceback; 2 for an input list that cannot be read; 3 for a game file that the file
// list names and the folder lacks or holds cut short (nothing runs then); with `strict`, 3 when the engine
// reported a fault (a game file missing, cut short or unreadable): every report goes to `errors`
// and the first ends the run after the script call or frame in which it came. With `stats`,
// what a frame cost on average goes to `report`.
int RunHost(const CPHostOptions& options, std::ostream& errors);
// The same with the caller's engine (which must live in the current folder's game folder),
// the stats going to `report`.
class CPHostEngine;
int RunHost(const CPHostOptions& options, CPHostEngine& engine, std::ostream& errors,
            std::ostream& report);
