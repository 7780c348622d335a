/*
 * Checks that Lua scripts load only as source text, and from disk only as regular files of limited
 * size, whether through RunFile and RunString of CPScriptState or through loadfile, dofile,
 * loadstring, load and require in a script. Each test of the fixture gets a fresh Lua state and a
 * temporary directory. Write makes the files, SetGlobal passes paths or bytes to Lua, and Eval
 * brings one answer back as text, often the loader's error message. The last test measures on a
 * bare state how much memory load asks for.
 */
#include "script/PScriptLoaders.h"
#include "script/PScriptState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class ScriptLoaders : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/brelock-loaders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_NE(lua.Get(), nullptr);
        SetGlobal("DIR", dir);
    }

    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void SetGlobal(const char* name, const std::string& value)
    {
        lua_pushlstring(lua.Get(), value.data(), value.size());
        lua_setglobal(lua.Get(), name);
    }

    // The chunk's result as text; the chunk runs in a function body.
    std::string Eval(const std::string& body)
    {
        // RESULT carries the first value of body to C++. body has to return something, nil
        // included, because tostring raises an error when called with no value at all.
        std::string error;
        EXPECT_TRUE(
            lua.RunString("RESULT = tostring((function() " + body + " end)())", "=test", error))
            << error;
        lua_getglobal(lua.Get(), "RESULT");
        const char* text = lua_tostring(lua.Get(), -1);
        const std::string result = text ? text : "";
        lua_pop(lua.Get(), 1);
        return result;
    }

    // A precompiled chunk made by this same Lua.
    std::string Binary() { return Eval("return string.dump(function() return 42 end)"); }

    CPScriptState lua;
    std::string dir;
};

const char kRefused[] = "precompiled Lua chunk refused";
} // namespace

TEST_F(ScriptLoaders, PrecompiledChunksAreRefusedByEveryLoader)
{
    const std::string binary = Binary();
    // Guards the rest of the test: with another first byte the loaders would take the data for
    // text and fail for other reasons.
    ASSERT_EQ(binary[0], '\033');
    const std::string chunkFile = Write("chunk.luac", binary);
    // A first line starting with # is skipped on loading, so the check has to look at the byte
    // after it.
    const std::string afterShebang = Write("shebang.luac", "#!/usr/bin/lua\n" + binary);
    Write("binmod.lua", binary);
    SetGlobal("BIN", chunkFile);
    SetGlobal("BLOB", binary);

    std::string error;
    EXPECT_FALSE(lua.RunFile(chunkFile, error));
    EXPECT_NE(error.find(chunkFile + ": " + kRefused), std::string::npos) << error;
    EXPECT_FALSE(lua.RunFile(afterShebang, error));
    EXPECT_NE(error.find(kRefused), std::string::npos) << error;
    EXPECT_FALSE(lua.RunString(binary, "=main", error));
    EXPECT_NE(error.find(kRefused), std::string::npos) << error;

    // loadfile, loadstring and load return nil and a message, while dofile and require raise an
    // error that pcall turns into false and a message, so select(2, ...) picks the message either
    // way.
    const struct
    {
        const char* loader;
        const char* body;
    } cases[] = {
        {"loadfile", "return select(2, loadfile(BIN))"},
        {"dofile", "return select(2, pcall(dofile, BIN))"},
        {"loadstring", "return select(2, loadstring(BLOB))"},
        {"load", "local given; return select(2, load(function() "
                 "if given then return nil end given = true return BLOB end))"},
        {"require", "package.path = DIR .. '/?.lua'; return select(2, pcall(require, 'binmod'))"},
    };
    for (const auto& c : cases)
        EXPECT_NE(Eval(c.body).find(kRefused), std::string::npos) << c.loader;
}

TEST_F(ScriptLoaders, SourceChunksLoadAsBefore)
{
    Write("textmod.lua", "return { answer = 42 }\n");
    SetGlobal("SCRIPT", Write("script.lua", "#!/usr/bin/lua\nlocal x = 1\nerror('third line')\n"));
    SetGlobal("VALUE", Write("value.lua", "return 6 * 7\n"));

    EXPECT_EQ(Eval("package.path = DIR .. '/?.lua'; return require('textmod').answer"), "42");
    EXPECT_EQ(Eval("return dofile(VALUE)"), "42");
    EXPECT_EQ(Eval("return loadstring('return 40 + 2')()"), "42");
    // The pieces join to "return 40 + 2" with nothing put between them.
    EXPECT_EQ(Eval("local parts = { 'return 4', '0 + 2' }; local i = 0; "
                   "return load(function() i = i + 1 return parts[i] end)()"),
              "42");
    // The skipped first line still counts, so the error names line 3.
    EXPECT_NE(Eval("return select(2, pcall(loadfile(SCRIPT)))").find("script.lua:3: third line"),
              std::string::npos);
    EXPECT_NE(Eval("return select(2, loadfile(DIR .. '/missing.lua'))").find("cannot open"),
              std::string::npos);
    EXPECT_NE(Eval("package.path = DIR .. '/?.lua'; return select(2, pcall(require, 'absent'))")
                  .find("no file '" + dir + "/absent.lua'"),
              std::string::npos);
}

TEST_F(ScriptLoaders, OnlyRegularFilesUpToTheLimitAreRead)
{
    // A plain open of a pipe for reading waits for a writer, and none comes here, so a loader has
    // to learn the kind of file without waiting.
    ASSERT_EQ(mkfifo((dir + "/fifo.lua").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/folder.lua");
    const std::string huge = Write("huge.lua", "");
    std::filesystem::resize_file(huge, kScriptSizeLimit + 1);
    SetGlobal("HUGE", huge);

    // Each is refused at once with its reason: the device and the pipe would never end, the
    // huge file would only eat memory.
    const struct
    {
        const char* body;
        std::string reason;
    } cases[] = {
        {"return select(2, loadfile('/dev/zero'))", "cannot read /dev/zero: not a regular file"},
        {"return select(2, pcall(dofile, '/dev/zero'))", "not a regular file"},
        {"return select(2, loadfile(DIR .. '/fifo.lua'))", "fifo.lua: not a regular file"},
        {"return select(2, loadfile(DIR .. '/folder.lua'))", "folder.lua: not a regular file"},
        {"package.path = DIR .. '/?.lua'; return select(2, pcall(require, 'fifo'))",
         "fifo.lua: not a regular file"},
        {"return select(2, loadfile(HUGE))",
         "huge.lua: larger than " + std::to_string(kScriptSizeLimit) + " bytes"},
    };
    for (const auto& c : cases)
        EXPECT_NE(Eval(c.body).find(c.reason), std::string::npos) << c.body;
}

TEST_F(ScriptLoaders, StandardInputIsReadOnlyWhenItIsARegularFile)
{
    const int saved = dup(STDIN_FILENO);
    const auto readFrom = [](const std::string& path)
    {
        // dup2 makes descriptor 0 refer to the opened file, so the extra descriptor can be closed
        // at once.
        const int input = open(path.c_str(), O_RDONLY);
        dup2(input, STDIN_FILENO);
        close(input);
    };
    readFrom(Write("input.lua", "return 6 * 7\n"));
    EXPECT_EQ(Eval("return loadfile()()"), "42");
    readFrom("/dev/null");
    EXPECT_EQ(Eval("return select(2, loadfile())"), "cannot read stdin: not a regular file");
    // EXPECT checks let the test go on after a failure, so the real standard input is put back for
    // later tests either way.
    dup2(saved, STDIN_FILENO);
    close(saved);
}

TEST_F(ScriptLoaders, OnlyTheChunksFirstByteMarksItPrecompiled)
{
    // Escape as the second byte is text (here a syntax error), not a precompiled chunk.
    SetGlobal("ESCAPED", Write("escaped.lua", "x\033 = 1\n"));
    const std::string answer = Eval("return select(2, loadfile(ESCAPED))");
    EXPECT_EQ(answer.find(kRefused), std::string::npos) << answer;
    EXPECT_NE(answer.find("escaped.lua:1:"), std::string::npos) << answer;
}

TEST_F(ScriptLoaders, LoadJoinsTheReadersPiecesUntilNilOrAnEmptyPiece)
{
    // Each case's reader hands out the table's pieces in order, then nil.
    const struct
    {
        const char* pieces;
        std::string result;
    } cases[] = {
        {"'ret', 'urn ', 4, '0 + 2'", "42"},  // a number is joined as its text
        {"'return 42', '', 'error()'", "42"}, // an empty piece ends the chunk
        {"'return 42', nil, 'error()'", "42"},
        {"'return 4', {}, '2'", "reader function must return a string"},
        {"'return 4', '2 +'", "(load):1: unexpected symbol near '<eof>'"},
    };
    for (const auto& c : cases)
    {
        // pieces[i] is nil past the last piece, which ends the chunk. The first case joins to
        // "return 40 + 2"; in the two cases that end early, the leftover error() would spoil the
        // result if it were read.
        const std::string reader = std::string("local pieces, i = {") + c.pieces +
                                   "}, 0; local f, message = load(function() i = i + 1 "
                                   "return pieces[i] end); if f then return f() end "
                                   "return message";
        EXPECT_EQ(Eval(reader), c.result) << c.pieces;
    }
    // load returns the reader's own error as its message instead of raising it; level 0 keeps the
    // position out of the text.
    EXPECT_EQ(Eval("return select(2, load(function() error('broken reader', 0) end))"),
              "broken reader");
    EXPECT_EQ(Eval("return select('#', load(function() end)())"), "0");
}

namespace
{
// Bytes the Lua state has asked its allocator for, freed or not.
struct AllocationCount
{
    size_t requested = 0;
};

// Follows Lua's allocator contract: a new size of 0 frees the block and returns null, anything
// else acts like realloc. counter is the pointer given to lua_newstate.
void* CountingAllocator(void* counter, void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0)
    {
        std::free(block);
        return nullptr;
    }
    // Growth alone is added, so growing a block from 64 to 128 bytes counts 64, and the total does
    // not fall when blocks shrink or are freed.
    if (newSize > oldSize)
        static_cast<AllocationCount*>(counter)->requested += newSize - oldSize;
    return std::realloc(block, newSize);
}
} // namespace

TEST(ScriptLoad, JoiningManyPiecesCopiesTheChunkAFewTimesNotOncePerPiece)
{
    AllocationCount count;
    lua_State* L = lua_newstate(CountingAllocator, &count);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    // Comes after luaL_openlibs, which would otherwise put Lua's own loaders back in place.
    InstallTextOnlyLoaders(L);
    // 256 KB of comment lines in 64-byte pieces, then the code.
    const std::string line = "-- " + std::string(60, 'x') + "\n";
    // The newline is cut off and written as the escape \n, because a quoted Lua string cannot run
    // over a bare line end.
    std::string setup = "PIECES = {}; for i = 1, 4096 do PIECES[i] = '" +
                        line.substr(0, line.size() - 1) + "\\n' end; PIECES[4097] = 'return 42'";
    ASSERT_EQ(luaL_dostring(L, setup.c_str()), 0) << lua_tostring(L, -1);
    // Taken once PIECES is built, so the difference leaves out the setup.
    const size_t before = count.requested;
    ASSERT_EQ(luaL_dostring(L, "local i = 0; RESULT = load(function() i = i + 1 "
                               "return PIECES[i] end)()"),
              0)
        << lua_tostring(L, -1);
    // The comment lines make 4096 * 64 = 262144 bytes, so the limit is about 4 MB. Joining piece
    // by piece would copy the growing text 4096 times, some 2048 chunks' worth, or over 500 MB.
    const size_t chunkSize = 4096 * line.size();
    EXPECT_LT(count.requested - before, 16 * chunkSize);
    lua_getglobal(L, "RESULT");
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_close(L);
}
