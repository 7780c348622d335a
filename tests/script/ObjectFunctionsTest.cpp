/*
 * Runs Lua snippets against the script functions for object handles, reference counts,
 * conversions, frame time and string splitting. The fixture puts one live object into the Lua
 * globals Object and ObjectText, as a handle and as that handle's text, so a snippet can compare
 * an answer with a known pair. Results are checked inside the snippets with expect, while calls
 * that must raise an error go through Fails, whose message is searched from C++.
 */
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PTime.h"
#include "tests/script/ScriptFixture.h"

namespace
{
struct ObjectFunctions : ScriptFixture
{
    ObjectFunctions()
    {
        // The member initializer of object runs before this body, so the handle and its text can
        // be taken here.
        SetGlobal("Object", object);
        lua_pushstring(L(), ObjectToText(object).c_str());
        lua_setglobal(L(), "ObjectText");
    }

    CPGameObject* object = Make<CPGameObject>("object");
};
} // namespace

TEST_F(ObjectFunctions, HandlesRoundTripThroughTheirText)
{
    Run(R"(
        local text = PointerToString(Object)
        expect(text, ObjectText, "all of the handle")
        expect(StringToPointer(text), Object, "back to the object")
        expect(PointerToString(StringToPointer(text)), text, "and back to the text")
        expect(StringToPointer("  +" .. text .. "xyz"), Object, "blanks, sign, trailing letters")
        expect(StringToPointer(tonumber(text) and text or ""), Object, "number-like text")
        expect(string.format("%.0f", tonumber(text)), text, "exact as a Lua number")
    )");
}

TEST_F(ObjectFunctions, TextsThatNameNoLiveObjectGiveNull)
{
    // The text is taken while the object is alive, so DeadText is a well-formed handle that once
    // named something.
    auto* doomed = new CPGameObject("doomed");
    lua_pushstring(L(), ObjectToText(doomed).c_str());
    lua_setglobal(L(), "DeadText");
    delete doomed;
    Run(R"(
        local null = StringToPointer("0")
        expect(type(null), "userdata", "null is a light userdata")
        expect(PointerToString(null), "0", "null prints as 0")
        local cases = {"12abc", "abc", "", "-" .. ObjectText, ObjectText .. "0",
                       "99999999999999999999999", DeadText, 12}
        for _, text in ipairs(cases) do
            expect(StringToPointer(text), null, text)
        end
        for what, value in pairs({missing = nil, full = io.stdout, number = 12, text = ObjectText}) do
            expect(PointerToString(value), "0", what)
        end
    )");
    EXPECT_NE(Fails("StringToPointer({})").find("bad argument #1 to 'StringToPointer'"),
              std::string::npos);
}

TEST_F(ObjectFunctions, AddRefAndReleaseCountOnLiveObjectsOnly)
{
    // nil and the handle 5 name no live object, so the count of 2 comes from the two calls on
    // Object alone.
    Run("AddRef(Object) AddRef(Object) AddRef(nil) AddRef(StringToPointer('5'))");
    EXPECT_EQ(object->GetRefCount(), 2);
    Run("Release(Object) Release(nil)");
    EXPECT_EQ(object->GetRefCount(), 0);
    Run(R"(
        expect(select('#', AddRef(Object)), 0, "AddRef")
        expect(select('#', Release(Object)), 0, "Release")
        expect(select('#', DumpObjects(Object, 2)), 0, "DumpObjects")
    )");
}

TEST_F(ObjectFunctions, ToIntTruncatesAndSaturates)
{
    // The nil sits inside an inner table, so ipairs still visits all nine cases; 0/0 is NaN and
    // answers 0.
    Run(R"(
        local cases = {{2.9, 2}, {-2.9, -2}, {"3.7", 3}, {nil, 0}, {"x", 0}, {0/0, 0},
                       {1e12, 2147483647}, {-1e12, -2147483648}, {2147483647.5, 2147483647}}
        for i, case in ipairs(cases) do
            expect(ToInt(case[1]), case[2], "case " .. i)
        end
        expect(ToInt(), 0, "missing")
    )");
}

TEST_F(ObjectFunctions, CheckStringAnswersItsLastArgument)
{
    // With one argument the checked value is also the last, so 12 comes back as a string; with
    // three, the 7 is returned as the number it was.
    Run(R"(
        expect(CheckString(12), "12", "a number becomes its digits")
        expect(type(CheckString(12)), "string", "as a string")
        expect(CheckString("abc"), "abc", "a string")
        expect(CheckString(12, "x", 7), 7, "the topmost argument")
        expect(select('#', CheckString(1, 2, 3)), 1, "one result")
    )");
    for (const char* call : {"CheckString({})", "CheckString()", "CheckString(nil, 'x')"})
        EXPECT_NE(Fails(call).find("bad argument #1 to 'CheckString'"), std::string::npos) << call;
}

TEST_F(ObjectFunctions, GetDeltaTimeAnswersTheFrameStep)
{
    // 0.25 is exact in binary, so it widens from float to a Lua number unchanged and can be
    // compared for equality.
    FrameStep = 0.25f;
    Run("expect(GetDeltaTime(), 0.25, 'frame step')");
    FrameStep = 0.0f;
    Run("expect(GetDeltaTime(), 0, 'zero step')");
}

TEST_F(ObjectFunctions, SplitStringCutsAtTheWholeDelimiterOutsideQuotes)
{
    // A delimiter at the very end adds no empty item: ",," gives two items, not three. The
    // delimiter is plain text, so "." cuts 12.5 into 12 and 5. The 500 items need more stack than
    // the 20 slots Lua promises a C function.
    Run(R"(
        local cases = {
            {"", ",", {}},
            {",,", ",", {"", ""}},
            {"a,b,", ",", {"a", "b"}},
            {" a , b ", ",", {"a", "b"}},
            {'"a,b",c', ",", {"a,b", "c"}},
            {'"say ""hi""",x', ",", {'say "hi"', "x"}},
            {"a::b:c::", "::", {"a", "b:c"}},
            {"one", ";", {"one"}},
            {"abc", "", {"abc"}},
            {12.5, ".", {"12", "5"}},
        }
        for i, case in ipairs(cases) do
            local got = pack(SplitString(case[1], case[2]))
            expect(got.n, #case[3], "count of case " .. i)
            for k = 1, #case[3] do expect(got[k], case[3][k], "case " .. i .. " item " .. k) end
        end
        local items = {}
        for i = 1, 500 do items[i] = "w" .. i end
        local got = pack(SplitString(table.concat(items, ","), ","))
        expect(got.n, 500, "500 items")
        expect(got[1] .. got[250] .. got[500], "w1w250w500", "in order")
    )");
    EXPECT_NE(Fails("SplitString('a,b', {})").find("bad argument #2"), std::string::npos);
}
