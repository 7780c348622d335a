// Loading 4 MB of Lua source handed out by a reader function in 60-byte pieces, against
// loadstring of the same text, in one Lua state and in the same run. The counter "ratio" is
// load's time over loadstring's: joining the pieces should cost about as much as the text
// itself, not once per piece.
#include "bench/ScriptLoopBench.h"

#include <string>

namespace
{
constexpr size_t kChunkBytes = size_t{4} << 20;
constexpr size_t kPieceBytes = 60;

// Lines of a table constructor, so that the compiled chunk is as large as the text.
std::string ChunkText()
{
    std::string text = "local t = {\n";
    for (int i = 0; text.size() < kChunkBytes; ++i)
        text += "  " + std::to_string(i) + ", 'a short string', 1.5, true, false, nil,\n";
    text += "}\nreturn #t\n";
    return text;
}

void BM_LoadInPiecesAgainstLoadString(benchmark::State& state)
{
    CPScriptState lua;
    lua_State* L = lua.Get();
    const std::string text = ChunkText();
    lua_pushlstring(L, text.data(), text.size());
    lua_setglobal(L, "TEXT");
    lua_newtable(L);
    for (size_t at = 0, i = 1; at < text.size(); at += kPieceBytes, ++i)
    {
        const std::string piece = text.substr(at, kPieceBytes);
        lua_pushlstring(L, piece.data(), piece.size());
        lua_rawseti(L, -2, static_cast<int>(i));
    }
    lua_setglobal(L, "PIECES");
    scriptbench::CompareLoops(state, lua,
                              {"local i = 0 assert(load(function() i = i + 1 "
                               "return PIECES[i] end))",
                               "assert(loadstring(TEXT))", 1.0, "load"});
}
BENCHMARK(BM_LoadInPiecesAgainstLoadString)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
