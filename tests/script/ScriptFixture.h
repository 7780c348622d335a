#pragma once

#include "core/PCommandDispatcher.h"
#include "core/PObject.h"
#include "core/PTaskManager.h"
#include "game/PDoomedObjects.h"
#include "script/PScriptArgs.h"
#include "script/PScriptObjects.h"
#include "script/PScriptState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A Lua state with the engine functions over a dispatcher and a task manager of its
// own. Objects made with Make die in reverse order of making, after the task list
// and before the dispatcher, so nothing outlives what it points at. The base is the test
// fixture it stands on (a plain test, or one that prepares more of the engine).
template <class Base> struct ScriptFixtureOn : Base
{
    ScriptFixtureOn()
    {
        SetCommandDispatcher(&dispatcher);
        SetTaskManager(tasks.get());
        std::string error;
        EXPECT_TRUE(lua.RunString(kPrelude, "=prelude", error)) << error;
    }

    ~ScriptFixtureOn() override
    {
        // What the scripts made and the frame's end would free goes with the test, as the
        // end of a run frees it, so no test leaves objects for the next to count.
        DeletePendingObjects();
        script::DeleteMadeObjects();
        SetTaskManager(nullptr);
        tasks.reset();
        while (!owned.empty())
            owned.pop_back();
        SetCommandDispatcher(nullptr);
    }

    template <class T, class... Args> T* Make(Args&&... args)
    {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = object.get();
        owned.push_back(std::move(object));
        return raw;
    }

    lua_State* L() const { return lua.Get(); }

    // The object as scripts get it: its handle.
    void SetGlobal(const char* name, const IPObject* object)
    {
        script::PushObject(L(), object);
        lua_setglobal(L(), name);
    }

    // A light userdata holding the value as it is, for handles no object was given.
    void SetRawGlobal(const char* name, uint64_t value)
    {
        lua_pushlightuserdata(L(), reinterpret_cast<void*>(uintptr_t(value)));
        lua_setglobal(L(), name);
    }

    void Run(const std::string& chunk)
    {
        std::string error;
        EXPECT_TRUE(lua.RunString(chunk, "=test", error)) << error;
    }

    // The error the chunk ends with; empty (and a failed expectation) when it runs.
    std::string Fails(const std::string& chunk)
    {
        std::string error;
        EXPECT_FALSE(lua.RunString(chunk, "=test", error)) << chunk;
        return error;
    }

    // expect(actual, wanted, what) fails the chunk with both values named.
    static constexpr const char* kPrelude = R"(
        function expect(actual, wanted, what)
            if actual ~= wanted then
                error(string.format("%s: got %s, wanted %s", tostring(what),
                                    tostring(actual), tostring(wanted)), 2)
            end
        end
        function pack(...) return {n = select('#', ...), ...} end
    )";

    CPCommandDispatcher dispatcher;
    std::vector<std::unique_ptr<IPObject>> owned;
    std::unique_ptr<CPTaskManager> tasks = std::make_unique<CPTaskManager>();
    CPScriptState lua;
};

using ScriptFixture = ScriptFixtureOn<testing::Test>;
