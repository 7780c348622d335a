/*
 * Checks how arguments of a script call become C++ values and how results go back. Small C
 * functions, registered as Lua globals by the fixture, pass their arguments or a result through
 * the helpers in script::, so a test can try them with any Lua value. Read collects the numeric
 * and boolean readings for comparison in C++; most other answers are compared inside Lua snippets.
 * Objects travel as handles in light userdata, and the tests set handles of live and deleted
 * objects against each other and against a bare address.
 */
#include "script/PScriptArgs.h"

#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "tests/script/ScriptFixture.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace
{
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Probes that hand a helper's reading of argument 1 straight back to the script.
int Conversions(lua_State* L)
{
    // All read before anything is pushed: a missing argument's slot would be taken.
    const double number = script::NumberArg(L, 1);
    const int32_t integer = script::IntArg(L, 1);
    const float single = script::FloatArg(L, 1);
    const bool boolean = script::BoolArg(L, 1);
    script::PushNumber(L, number);
    script::PushNumber(L, integer);
    script::PushNumber(L, single);
    script::PushBool(L, boolean);
    return 4;
}

int Object(lua_State* L)
{
    script::PushObject(L, script::ObjectArg(L, 1));
    return 1;
}

// Kinds for ObjectArgAs: a kind with a kind derived from it.
struct Vehicle : CPGameObject
{
    Vehicle() : CPGameObject("vehicle") {}
};

struct Truck final : Vehicle
{
};

// Which kinds argument 1 is taken for: game object, vehicle, truck.
int Kinds(lua_State* L)
{
    script::PushBool(L, script::ObjectArgAs<CPGameObject>(L, 1) != nullptr);
    script::PushBool(L, script::ObjectArgAs<Vehicle>(L, 1) != nullptr);
    script::PushBool(L, script::ObjectArgAs<Truck>(L, 1) != nullptr);
    return 3;
}

int Text(lua_State* L)
{
    script::PushString(L, script::StringArg(L, 1));
    return 1;
}

int NullText(lua_State* L)
{
    script::PushString(L, static_cast<const char*>(nullptr));
    return 1;
}

int Many(lua_State* L)
{
    const int32_t count = script::IntArg(L, 1);
    int pushed = 0;
    {
        // The strings are destroyed at the end of this block, before FinishResults may raise an
        // error: a Lua error that leaves by longjmp skips C++ destructors. count must be 0 or
        // more, as the cast would turn a negative one into a huge size.
        const std::vector<std::string> items(static_cast<size_t>(count), "item");
        pushed = script::PushStrings(L, items);
    }
    return script::FinishResults(L, pushed);
}

int Last(lua_State* L)
{
    return script::ReturnLastArgument(L);
}

int List(lua_State* L)
{
    script::NewList(L);
    script::SetListItem(L, 1, std::string_view("a"));
    script::SetListItem(L, 2, 5.0);
    return 1;
}

struct ScriptArgs : ScriptFixture
{
    ScriptArgs()
    {
        lua_register(L(), "Conversions", Conversions);
        lua_register(L(), "Object", Object);
        lua_register(L(), "Kinds", Kinds);
        lua_register(L(), "Text", Text);
        lua_register(L(), "NullText", NullText);
        lua_register(L(), "Many", Many);
        lua_register(L(), "Last", Last);
        lua_register(L(), "List", List);
    }
};

// Holds the results of Conversions in the order they are pushed; the brace initializers below rely
// on that order.
struct Reading
{
    double number;
    int32_t integer;
    float single;
    bool boolean;
};

Reading Read(lua_State* L, const std::string& argument)
{
    // An empty argument makes the chunk "return Conversions()", the case of a missing argument.
    const std::string chunk = "return Conversions(" + argument + ")";
    Reading reading{};
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 4, 0) != 0)
    {
        ADD_FAILURE() << argument << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
        return reading;
    }
    // The results are at slots 1 to 4 only if the stack was empty at the call, which is why both
    // ways out clear it.
    reading = {lua_tonumber(L, 1), static_cast<int32_t>(lua_tonumber(L, 2)),
               static_cast<float>(lua_tonumber(L, 3)), lua_toboolean(L, 4) != 0};
    lua_settop(L, 0);
    return reading;
}
} // namespace

TEST(ScriptToInt32, TruncatesTowardZeroAndSaturates)
{
    // Converting an out-of-range double to int32_t is undefined in C++, so such values must be
    // caught before a cast. -2147483648.9 is still in range, as it truncates to kMin, and NaN
    // needs a rule of its own because it compares false with both bounds.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int32_t> cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {-0.5, 0},
        {2147483647.9, kMax},
        {3e9, kMax},
        {-2147483648.0, kMin},
        {-2147483648.9, kMin},
        {-3e9, kMin},
        {nan, 0},
        {inf, kMax},
        {-inf, kMin},
    };
    for (const auto& [value, wanted] : cases)
        EXPECT_EQ(script::ToInt32(value), wanted) << value;
}

TEST_F(ScriptArgs, NumbersIntegersFloatsAndBooleans)
{
    // Text that is no number reads as 0 yet true, because in Lua nil and false alone count as
    // false. 1e10 keeps its value as a double but saturates as an integer.
    const struct
    {
        const char* argument;
        Reading wanted;
    } cases[] = {
        {"2.9", {2.9, 2, 2.9f, true}},
        {"-2.9", {-2.9, -2, -2.9f, true}},
        {"'12.5'", {12.5, 12, 12.5f, true}},
        {"' 7 '", {7, 7, 7, true}},
        {"0", {0, 0, 0, true}}, // the number 0 is true
        {"''", {0, 0, 0, true}},
        {"'abc'", {0, 0, 0, true}},
        {"{}", {0, 0, 0, true}},
        {"nil", {0, 0, 0, false}},
        {"false", {0, 0, 0, false}},
        {"", {0, 0, 0, false}}, // missing
        {"1e10", {1e10, kMax, 1e10f, true}},
        {"-1e10", {-1e10, kMin, -1e10f, true}},
    };
    for (const auto& [argument, wanted] : cases)
    {
        const Reading got = Read(L(), argument);
        SCOPED_TRACE(std::string("argument: ") + argument);
        EXPECT_EQ(got.number, wanted.number);
        EXPECT_EQ(got.integer, wanted.integer);
        EXPECT_EQ(got.single, wanted.single);
        EXPECT_EQ(got.boolean, wanted.boolean);
    }
    // NaN is unequal to itself, so this case cannot sit in the table, where number is compared
    // with EXPECT_EQ.
    EXPECT_EQ(Read(L(), "0/0").integer, 0);
}

TEST_F(ScriptArgs, StringsTakeNumbersAndRefuseEverythingElse)
{
    // In the raw string \0 stays two characters that Lua turns into a zero byte, so the text has
    // to pass through the helpers with its length.
    Run(R"(
        expect(Text("abc"), "abc", "string")
        expect(Text(12), "12", "integral number")
        expect(Text(2.5), "2.5", "number")
        expect(Text("a\0b"), "a\0b", "embedded zero")
        expect(NullText(), nil, "null text")
        expect(select('#', NullText()), 1, "null text is one result")
    )");
    // The search stops at "string expected" because the rest of the message depends on the type
    // received.
    for (const char* argument : {"{}", "nil", "true", "", "io.stdout", "print"})
    {
        const std::string error = Fails(std::string("Text(") + argument + ")");
        EXPECT_NE(error.find("bad argument #1 to 'Text' (string expected"), std::string::npos)
            << argument << ": " << error;
    }
}

TEST_F(ScriptArgs, OnlyHandlesOfLiveObjectsInLightUserdataAreObjects)
{
    auto* live = Make<CPGameObject>("live");
    auto* doomed = new CPGameObject("doomed");
    const uint64_t deadHandle = CPObjectList::Global().HandleOf(doomed);
    delete doomed;
    const uint64_t liveHandle = CPObjectList::Global().HandleOf(live);
    SetGlobal("Live", live);
    SetRawGlobal("Dead", deadHandle);
    SetRawGlobal("Address", reinterpret_cast<uintptr_t>(live));
    SetRawGlobal("Next", liveHandle + 1000000);
    SetRawGlobal("Small", 12);

    // Null reaches a script as a light userdata, which Lua counts as true, so a script cannot test
    // for it as it would for nil.
    Run(R"(
        expect(Object(Live), Live, "live object")
        local null = Object(nil)
        expect(type(null), "userdata", "null is a light userdata")
        expect(null ~= nil, true, "null is not nil")
        for what, value in pairs({dead = Dead, address = Address, next = Next, small = Small,
                                  full = io.stdout, proxy = newproxy(), number = 12,
                                  text = "12"}) do
            expect(Object(value), null, what)
        end
    )");
    EXPECT_GE(liveHandle, CPObjectList::kFirstHandle);
    // Above 2^53 a double skips whole numbers: 2^53 + 1 rounds to 2^53, and two handles could
    // become one.
    EXPECT_LT(liveHandle, uint64_t(1) << 53) << "exact in a Lua number";
}

// The release build's allocator hands a freed block to the next object of its size at once;
// here the new object is built in the very storage of the old one.
TEST_F(ScriptArgs, AHandleToAFreedObjectNeverNamesTheObjectMadeAtItsAddress)
{
    alignas(CPGameObject) unsigned char storage[sizeof(CPGameObject)];
    auto* old = new (storage) CPGameObject("old");
    SetGlobal("Old", old);
    const std::string oldText = ObjectToText(old);
    // Running the destructor alone ends the object but keeps its storage, which the successor
    // needs; handle and text were taken before.
    old->~CPGameObject();
    auto* successor = new (storage) CPGameObject("new");
    ASSERT_EQ(static_cast<void*>(successor), static_cast<void*>(old)) << "the address repeats";
    SetGlobal("New", successor);
    lua_pushstring(L(), oldText.c_str());
    lua_setglobal(L(), "OldText");

    Run(R"(
        local null = Object(nil)
        expect(Object(Old), null, "the old handle")
        expect(Old ~= New, true, "two handles")
        expect(Object(New), New, "the new object")
        expect(PointerToString(Old), "0", "the old handle prints as null")
        expect(StringToPointer(OldText), null, "the old handle's text")
        expect(StringToPointer(PointerToString(New)), New, "the new handle's text")
    )");
    // Nothing else destroys an object made by placement new, so it is ended here while its storage
    // still exists.
    successor->~CPGameObject();
}

TEST_F(ScriptArgs, ObjectsAreTakenForTheirOwnKindAndEveryKindTheyDeriveFrom)
{
    SetGlobal("Plain", Make<CPGameObject>("plain"));
    SetGlobal("Vehicle", Make<Vehicle>());
    SetGlobal("Truck", Make<Truck>());
    auto* doomed = new Truck;
    const uint64_t deadTruck = CPObjectList::Global().HandleOf(doomed);
    delete doomed;
    SetRawGlobal("DeadTruck", deadTruck);

    // kinds folds the three answers into letters: a vehicle gives true, true, false and so "ov-".
    // The deleted truck must lose even the plain object kind.
    Run(R"(
        local function kinds(value)
            local object, vehicle, truck = Kinds(value)
            return (object and "o" or "-") .. (vehicle and "v" or "-") .. (truck and "t" or "-")
        end
        expect(kinds(Plain), "o--", "a plain game object")
        expect(kinds(Vehicle), "ov-", "a vehicle")
        expect(kinds(Truck), "ovt", "a truck")
        expect(kinds(DeadTruck), "---", "a truck deleted")
        expect(kinds(nil), "---", "nil")
    )");
}

TEST_F(ScriptArgs, ListsOfResultsGrowTheStackOrFailCleanly)
{
    // 500 results exceed the 20 free slots Lua promises a C function, so the stack has to grow;
    // 100000 must end in an error that pcall can catch.
    Run(R"(
        expect(select('#', Many(500)), 500, "500 results")
        expect(select(500, Many(500)), "item", "last of 500")
        expect(select('#', Many(0)), 0, "none")
        local ok, error = pcall(Many, 100000)
        expect(ok, false, "too many")
        expect(tostring(error):find("too many results") ~= nil, true, tostring(error))
    )");
}

TEST_F(ScriptArgs, LastArgumentIsTheResultOrElseTheFunction)
{
    Run(R"(
        expect(Last(1, 2, 3), 3, "last of three")
        expect(select('#', Last(1, 2, 3)), 1, "one result")
        expect(Last("x"), "x", "only one")
        expect(Last(), Last, "no arguments")
    )");
}

TEST_F(ScriptArgs, ListsAreBuiltAtTheTopWhateverTheArguments)
{
    // In List(1, 2, 3) the new table is at slot 4, and in List({}, "x") slot 1 holds another
    // table, so helpers fixed on slot 1 would fail here.
    Run(R"(
        for _, t in ipairs({List(), List(1, 2, 3), List({}, "x")}) do
            expect(type(t), "table", "a table")
            expect(t[1], "a", "first")
            expect(t[2], 5, "second")
            expect(#t, 2, "length")
        end
    )");
}
