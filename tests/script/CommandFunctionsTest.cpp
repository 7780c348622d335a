/*
 * Tests how commands travel from script calls to script processes. A send by name, category or
 * game object goes through the dispatcher into the queue of a running process. SetNextCommand
 * moves the oldest queued entry into the current slot, where GetCurrentCommand and
 * GetCurrentParams read it until the next call. The tests mostly use the Lua helper take, which
 * does these steps in one go and gives one string to compare. They also cover processes that are
 * stopped, killed or destroyed, and arguments that are refused.
 */
#include "core/PGameObject.h"
#include "script/PScriptProcess.h"
#include "tests/script/ScriptFixture.h"

namespace
{
// Gives each test three registered processes, known to Lua as P, G and Idle. The process members
// are initialised before the constructor body runs, so it can use them directly.
struct CommandFunctions : ScriptFixture
{
    CommandFunctions()
    {
        for (CPScriptProcess* process : {main, gamemenu, idle})
            process->Register(dispatcher);
        // Only main and gamemenu are added as tasks and run. Idle is registered but never started,
        // which makes it the receiver that must get nothing.
        tasks->AddTask(main);
        tasks->AddTask(gamemenu);
        SetGlobal("P", main);
        SetGlobal("G", gamemenu);
        SetGlobal("Idle", idle);
    }

    // Each process has a name and a list of categories. Here main is both a name and a category
    // that the three share, while level reaches this process alone.
    CPScriptProcess* main =
        Make<CPScriptProcess>("main", std::vector<std::string>{"main", "level"});
    CPScriptProcess* gamemenu = Make<CPScriptProcess>("gamemenu", std::vector<std::string>{"main"});
    CPScriptProcess* idle = Make<CPScriptProcess>("idle", std::vector<std::string>{"main"});
};

// take(process) answers the next command as "word:param|param", or false.
constexpr const char* kTake = R"(
    function take(process)
        if not SetNextCommand(process) then return false end
        local words = pack(GetCurrentParams(process))
        local text = GetCurrentCommand(process) .. ":"
        for i = 1, words.n do text = text .. (i > 1 and "|" or "") .. words[i] end
        return text
    end
)";
} // namespace

TEST_F(CommandFunctions, CommandsAreTakenOldestFirstAndTheQueueEndsEmpty)
{
    // A SetNextCommand that finds the queue empty also clears the current command, so the third
    // one is no longer readable after the drain.
    Run(std::string(kTake) + R"(
        SendCommandByName("main", "first", "1")
        SendCommandByName("main", "second", "2")
        SendCommandByName("main", "third", "3")
        expect(take(P), "first:1", "first")
        expect(take(P), "second:2", "second")
        expect(take(P), "third:3", "third")
        expect(SetNextCommand(P), false, "drained")
        expect(select('#', GetCurrentCommand(P)), 0, "no current command")
        expect(select('#', GetCurrentParams(P)), 0, "no parameters")
        expect(SetNextCommand(P), false, "still drained")
    )");
    EXPECT_EQ(main->GetQueuedCount(), 0u);
}

TEST_F(CommandFunctions, ALoneCommandAndOneWithoutParameters)
{
    // Empty parameter text means no parameters at all, not one empty parameter.
    Run(std::string(kTake) + R"(
        expect(SetNextCommand(P), false, "empty queue")
        expect(select('#', GetCurrentCommand(P)), 0, "nothing current")
        SendCommandByName("main", "init_game_interface", "")
        expect(SetNextCommand(P), true, "lone command")
        expect(GetCurrentCommand(P), "init_game_interface", "word")
        expect(select('#', GetCurrentParams(P)), 0, "empty text gives no parameters")
        expect(SetNextCommand(P), false, "only one")
    )");
}

TEST_F(CommandFunctions, CommandsArrivingWhileOneIsCurrentWaitTheirTurn)
{
    // The current command sits apart from the queue: b and c arrive while a is current, yet a and
    // its parameters stay readable until the next take.
    Run(std::string(kTake) + R"(
        SendCommandByName("main", "a", "x,y")
        expect(take(P), "a:x|y", "a")
        SendCommandByName("main", "b", "")
        SendCommandByCategory("level", "c", "z")
        expect(GetCurrentCommand(P), "a", "current kept")
        expect(select(2, GetCurrentParams(P)), "y", "its parameters kept")
        expect(take(P), "b:", "b")
        expect(take(P), "c:z", "c")
        expect(take(P), false, "done")
    )");
}

TEST_F(CommandFunctions, ParametersAreSplitAtCommasOutsideQuotes)
{
    // An empty part between commas counts, but nothing is added after a trailing comma: ",," gives
    // two empty words, seen as "|". Spaces around a part are trimmed and quotes removed, while a
    // comma inside quotes stays. Parts remain text, so 7.50 keeps its last zero. The 100
    // parameters go well past the 20 stack slots Lua guarantees a C function, so the stack has to
    // be grown for them.
    Run(std::string(kTake) + R"(
        local cases = {
            {"a,,b", "w:a||b"},
            {"a,b,", "w:a|b"},
            {",,", "w:|"},
            {' "x,y" , z ', "w:x,y|z"},
            {" 7.50 , 12 ", "w:7.50|12"},
        }
        for _, case in ipairs(cases) do
            SendCommandByName("main", "w", case[1])
            expect(take(P), case[2], case[1])
        end
        local many = {}
        for i = 1, 100 do many[i] = tostring(i) end
        SendCommandByName("main", "many", table.concat(many, ","))
        expect(SetNextCommand(P), true, "many")
        local got = pack(GetCurrentParams(P))
        expect(got.n, 100, "one result per parameter")
        expect(got[1] .. got[50] .. got[100], "150100", "in order")
    )");
}

TEST_F(CommandFunctions, CategoriesReachEveryRunningMember)
{
    // Each running member gets its own copy, so taking it from P leaves the one in G. An unknown
    // name or category is dropped without an error.
    Run(std::string(kTake) + R"(
        SendCommandByCategory("main", "player_dead", "")
        SendCommandByCategory("nowhere", "lost", "")
        SendCommandByName("nobody", "lost", "")
        expect(take(P), "player_dead:", "main")
        expect(take(G), "player_dead:", "gamemenu")
        expect(take(P), false, "nothing else for main")
        expect(take(Idle), false, "stopped receiver")
    )");
    EXPECT_EQ(idle->GetQueuedCount(), 0u);
}

TEST_F(CommandFunctions, StoppedAndKilledProcessesGetNothing)
{
    // The kill ends delivery at once, without waiting for a frame, but a command queued before it
    // can still be taken.
    Run(std::string(kTake) + R"(
        SendCommandByName("idle", "lost", "")
        SendCommandByName("main", "kept", "")
        KillAllTasks()
        SendCommandByName("main", "lost", "")
        SendCommandByName("gamemenu", "lost", "")
        expect(take(P), "kept:", "sent while running")
        expect(take(P), false, "nothing after the kill")
        expect(take(G), false, "gamemenu killed too")
    )");
    EXPECT_TRUE(main->IsStopRequested());
    EXPECT_FALSE(gamemenu->IsRunning());
    EXPECT_EQ(idle->GetQueuedCount(), 0u);
}

// A stop request leaves the process running until the driver drops it, so a command sent by
// name in the same frame still reaches it.
TEST_F(CommandFunctions, AScriptAskedToStopHearsCommandsUntilItIsDropped)
{
    Run(std::string(kTake) + R"(
        StopScript(P)
        SendCommandByName("main", "late", "1")
        expect(take(P), "late:1", "sent after the stop request")
    )");
    EXPECT_TRUE(main->IsStopRequested());
    EXPECT_TRUE(main->IsRunning());
    // The next frame carries out the stop request and takes the process off the list.
    tasks->RunFrame();
    EXPECT_FALSE(tasks->IsListed(main));
}

TEST_F(CommandFunctions, CommandsToAGameObjectGoToItsReceiver)
{
    auto* car = Make<CPGameObject>("car");
    auto* rock = Make<CPGameObject>("rock");
    // Only the car gets a receiver; the rock has none, so a command sent to it goes nowhere.
    car->SetCommandReceiver(main);
    SetGlobal("Car", car);
    SetGlobal("Rock", rock);
    // The object is looked at before the texts. When it is no game object the call ends there, so
    // missing texts or tables raise no error; with a real car, as below, the same table is
    // refused.
    Run(std::string(kTake) + R"(
        SendCommandByObject(Car, "damage", "12.50")
        SendCommandByObject(Rock, "damage", "1")
        SendCommandByObject(P, "not_a_game_object", "")
        SendCommandByObject(nil)
        SendCommandByObject(StringToPointer("12"), {}, {})
        expect(take(P), "damage:12.50", "to the car's receiver")
        expect(take(P), false, "nothing else")
    )");
    EXPECT_NE(Fails("SendCommandByObject(Car, {}, '')").find("bad argument #2"), std::string::npos);
}

TEST_F(CommandFunctions, NullOrWrongProcessesHaveNoCommands)
{
    auto* object = Make<CPGameObject>("object");
    SetGlobal("Object", object);
    Run(R"(
        SendCommandByName("main", "queued", "1,2")
        for what, value in pairs({null = StringToPointer("0"), missing = nil,
                                  object = Object, text = "main"}) do
            expect(SetNextCommand(value), false, what)
            expect(select('#', GetCurrentCommand(value)), 0, what)
            expect(select('#', GetCurrentParams(value)), 0, what)
        end
    )");
    // The queued command is untouched, so the text "main" was not taken as the name of a process.
    EXPECT_EQ(main->GetQueuedCount(), 1u);
}

TEST_F(CommandFunctions, TextsAreStrict)
{
    // Tables, nil and missing texts are refused, even where an empty text would do. The count
    // below shows that a refused call queues nothing.
    for (const char* call :
         {"SendCommandByName({}, 'a', '')", "SendCommandByName('main', nil, '')",
          "SendCommandByName('main', 'a')", "SendCommandByCategory('main', 'a', {})"})
        EXPECT_NE(Fails(call).find("bad argument"), std::string::npos) << call;
    EXPECT_EQ(main->GetQueuedCount(), 0u);

    // Numbers are accepted as text, in line with Lua's own conversion.
    Run("SendCommandByName('main', 42, 1.5)");
    // Has to succeed before the next lines may follow the pointer to the current command.
    ASSERT_TRUE(main->SetNextCommand());
    EXPECT_EQ(main->GetCurrentCommand()->command, "42");
    EXPECT_EQ(main->GetCurrentCommand()->parameters, std::vector<std::string>{"1.5"});
}

TEST_F(CommandFunctions, AProcessLeavesTheDispatcherWhenDestroyed)
{
    // Created with plain new and not with Make, because the test deletes it itself.
    auto* temporary = new CPScriptProcess("temp", {"main"});
    temporary->Register(dispatcher);
    // Started directly, so it runs without being on the task list.
    temporary->Start();
    EXPECT_EQ(dispatcher.FindObject("temp").Get(), temporary);
    delete temporary;
    EXPECT_FALSE(dispatcher.FindObject("temp").IsValid());
    // Destruction has to remove the process from its category as well as its name, or this send
    // would reach a deleted object.
    Run(std::string(kTake) + R"(
        SendCommandByName("temp", "lost", "")
        SendCommandByCategory("main", "still", "")
        expect(take(P), "still:", "the others still hear the category")
    )");
}
