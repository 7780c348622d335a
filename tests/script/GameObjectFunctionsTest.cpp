/*
 * Runs short Lua snippets against a small tree of real game objects and checks what the script
 * functions did to it. The fixture links the tree, registers a script process with the dispatcher
 * and publishes the addresses as Lua globals, so a snippet and the C++ checks after it look at the
 * same objects. Results come back three ways: expect calls inside Lua, getters on the objects, and
 * commands queued for the process, which Drain turns into text. Calls with a null object are mixed
 * in to show that they change nothing and raise no error.
 */
#include "core/PDrawable.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PProcess.h"
#include "script/PScriptProcess.h"
#include "tests/script/ClipRecorder.h"
#include "tests/script/ScriptFixture.h"

#include <algorithm>

namespace
{
// The member initialisers create the objects before the constructor body runs, so the body can
// link and publish them.
struct GameObjectFunctions : ScriptFixture
{
    // car -> body -> (wheel, x), x, door
    GameObjectFunctions()
    {
        // The order matters: body joins car before x does, so a depth-first search from car
        // reaches the deeper x first.
        for (auto [parent, child] :
             {std::pair{car, body}, {body, wheel}, {body, deepX}, {car, x}, {car, door}})
            parent->AddChild(child);
        receiver->Register(dispatcher);
        // Two objects share the name "x", so scripts tell them apart by the globals DeepX and X.
        const std::pair<const char*, const IPObject*> globals[] = {
            {"Car", car}, {"Body", body}, {"Wheel", wheel}, {"DeepX", deepX},
            {"X", x},     {"Door", door}, {"P", receiver},
        };
        for (const auto& [name, address] : globals)
            SetGlobal(name, address);
    }

    // Every command queued for the receiver, oldest first, as "word:params".
    std::vector<std::string> Drain()
    {
        std::vector<std::string> taken;
        // SetNextCommand moves on to the next queued command and answers false when none is left,
        // so the queue ends empty and a later Drain sees just the newer commands.
        while (receiver->SetNextCommand())
        {
            const CPCommandEntry* entry = receiver->GetCurrentCommand();
            std::string text = entry->command + ":";
            // Parameters are joined without a separator, which is enough for the one-parameter
            // commands expected here.
            for (const std::string& parameter : entry->parameters)
                text += parameter;
            taken.push_back(text);
        }
        return taken;
    }

    CPScriptProcess* receiver = Make<CPScriptProcess>("receiver", std::vector<std::string>{});
    CPGameObject* car = Make<CPGameObject>("car");
    CPGameObject* body = Make<CPGameObject>("body");
    CPGameObject* wheel = Make<CPGameObject>("wheel");
    CPGameObject* deepX = Make<CPGameObject>("x");
    CPGameObject* x = Make<CPGameObject>("x");
    CPGameObject* door = Make<CPGameObject>("door");
};
} // namespace

TEST_F(GameObjectFunctions, ChildrenAreFoundDepthFirstFromTheObjectItself)
{
    // C++ leaves a raw string alone, so Lua itself reads "x\0" as two bytes, an x and a zero. A
    // comparison that stopped at the zero byte would match the object named x.
    Run(R"(
        local null = StringToPointer("0")
        expect(GetChildObject(Car, "wheel"), Wheel, "grandchild")
        expect(GetChildObject(Car, "x"), DeepX, "under an earlier child first")
        expect(GetChildObject(Body, "x"), DeepX, "within the subtree only")
        expect(GetChildObject(Door, "x"), null, "not outside the subtree")
        expect(GetChildObject(Car, "car"), Car, "its own name")
        expect(GetChildObject(Car, "Wheel"), null, "names are exact")
        expect(GetChildObject(Car, "x\0"), null, "bytes and length")
        expect(GetChildObject(Car, "none"), null, "no match")
        expect(GetChildObject(nil, "car"), null, "null object")
        expect(GetChildObject(P, "x"), null, "not a game object")
    )");
    // A missing name is an argument error, unlike a null object, which is answered with null.
    EXPECT_NE(Fails("GetChildObject(Car)").find("bad argument #2"), std::string::npos);
}

TEST_F(GameObjectFunctions, ParentsAreAnsweredOrNull)
{
    Run(R"(
        local null = StringToPointer("0")
        expect(GetParentObject(Wheel), Body, "wheel")
        expect(GetParentObject(Body), Car, "body")
        expect(GetParentObject(Car), null, "root")
        expect(GetParentObject(nil), null, "null object")
        expect(type(GetParentObject(nil)), "userdata", "null is a light userdata")
    )");
}

TEST_F(GameObjectFunctions, VisibleAndPickFlagsReadTheirArgumentAsABoolean)
{
    // Lua counts 0 and the empty string as true. The comma is part of the entry, so the last case
    // leaves the argument out altogether.
    const std::pair<const char*, bool> cases[] = {
        {", 0", true},      {", 1", true},    {", ''", true},
        {", false", false}, {", nil", false}, {"", false}, // missing
    };
    for (const auto& [argument, wanted] : cases)
    {
        SCOPED_TRACE(argument);
        // Both flags start at the opposite of the wanted value, so a call that did nothing would
        // fail the checks.
        door->SetVisible(!wanted);
        door->SetCollidable(!wanted);
        Run(std::string("SetVisible(Door") + argument + ") SetCollision(Door" + argument + ")");
        EXPECT_EQ(door->IsVisible(), wanted);
        EXPECT_EQ(door->IsCollidable(), wanted);
    }
    door->SetVisible(true);
    // The process P is an object but not a game object, so it is passed over like null.
    Run("SetVisible(nil, false) SetCollision(StringToPointer('0'), false) SetVisible(P, false)");
    EXPECT_TRUE(door->IsVisible() && car->IsVisible());
}

TEST_F(GameObjectFunctions, ActivationAddsTheReceiverAtThePriorityAndPostsEvents)
{
    door->SetCommandReceiver(receiver);
    // The fraction of the priority is cut off, 300.7 becoming 300, and it is the door's command
    // receiver that joins the task list.
    Run("ActivateObject(Door, 300.7) ActivateObject(nil, 5)");
    ASSERT_TRUE(tasks->IsListed(receiver));
    EXPECT_EQ(receiver->GetPriority(), 300);
    EXPECT_TRUE(door->IsActive());
    EXPECT_FALSE(car->IsActive());
    EXPECT_EQ(Drain(), std::vector<std::string>{"add_object:" + ObjectToText(door)});

    Run("DeactivateObject(Door) DeactivateObject(nil)");
    EXPECT_FALSE(door->IsActive());
    EXPECT_EQ(Drain(), std::vector<std::string>{"delete_object:" + ObjectToText(door)});

    // Without a priority argument the receiver goes from 300 to 0. DeactivateInterface posts the
    // same delete_object command as DeactivateObject.
    Run("ActivateObject(Door) DeactivateInterface(Door)");
    EXPECT_EQ(receiver->GetPriority(), 0);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"add_object:" + ObjectToText(door),
                                                 "delete_object:" + ObjectToText(door)}));
}

TEST_F(GameObjectFunctions, AnimationRequestsCarryTheArgumentsAndNoRestart)
{
    auto* clips = new ClipRecorder; // the wheel owns its content
    wheel->SetDrawable(clips, CPGameObject::kAnimatedMesh);
    // After the object come the name, speed, loop limit, report frame and the process to notify.
    // The last two calls have no valid name yet raise nothing, because a null object ends the call
    // before the name is checked.
    Run(R"(
        SetAnimation(Wheel, "run", 1.5, 3.9, 7, P)
        SetAnimation(Wheel, "idle")
        SetAnimation(Wheel, 42, "2", nil, -1, Car)
        SetAnimation(nil)
        SetAnimation(StringToPointer("0"), {}, {})
    )");
    // Stops the test on a wrong count, since the lines below index the requests.
    ASSERT_EQ(clips->requests.size(), 3u);
    const CPClipRequest& run = clips->requests[0];
    EXPECT_EQ(run.name, "run");
    EXPECT_EQ(run.speed, 1.5f);
    EXPECT_EQ(run.loopLimit, 3);
    EXPECT_EQ(run.reportFrame, 7);
    EXPECT_EQ(run.notifyTarget.Get(), receiver);
    EXPECT_EQ(run.startOffset, 0.0f);

    const CPClipRequest& idle = clips->requests[1];
    EXPECT_EQ(idle.name, "idle");
    EXPECT_EQ(idle.speed, 0.0f);
    EXPECT_EQ(idle.loopLimit, 0);
    EXPECT_EQ(idle.reportFrame, 0);
    EXPECT_FALSE(idle.notifyTarget.IsValid());

    // Lua's own conversions apply: the number 42 becomes the name "42" and the string "2" becomes
    // the speed 2.
    const CPClipRequest& numbers = clips->requests[2];
    EXPECT_EQ(numbers.name, "42");
    EXPECT_EQ(numbers.speed, 2.0f);
    EXPECT_EQ(numbers.reportFrame, -1);
    EXPECT_FALSE(numbers.notifyTarget.IsValid()) << "a game object is no report receiver";

    EXPECT_TRUE(std::none_of(clips->restarts.begin(), clips->restarts.end(),
                             [](bool restart) { return restart; }));
    // On a real object a table as the name is an error, raised before a request reaches the
    // drawable, so the count stays at three.
    EXPECT_NE(Fails("SetAnimation(Wheel, {})").find("bad argument #2"), std::string::npos);
    EXPECT_EQ(clips->requests.size(), 3u);
}

TEST_F(GameObjectFunctions, SetPTransformationPlacesTheObjectUnderRotateThenMove)
{
    wheel->SetPosition({1, 0, 0});
    wheel->UpdateTransforms();
    // A quarter turn of yaw carries local x to -z, then the move adds (10, 20, 30).
    Run("SetPTransformation(Wheel, 10, 20, 30, math.pi / 2, 0, 0)");
    // Row 3 of the matrix holds the translation. Local (1, 0, 0) turns to (0, 0, -1), and adding
    // (10, 20, 30) gives (10, 20, 29).
    const plat::Matrix& world = wheel->GetWorldMatrix();
    EXPECT_NEAR(world.m[3][0], 10.0f, 1e-5f);
    EXPECT_NEAR(world.m[3][1], 20.0f, 1e-5f);
    EXPECT_NEAR(world.m[3][2], 29.0f, 1e-5f);
    EXPECT_FALSE(wheel->IsTransformDirty());

    // A new transformation replaces the last one instead of adding to it, so x is back at 1.
    Run("SetPTransformation(Wheel, 0, 0, 0, 0, 0, 0)");
    EXPECT_EQ(wheel->GetWorldMatrix().m[3][0], 1.0f); // identity parent: world = local
    EXPECT_EQ(wheel->GetWorldMatrix().m[3][2], 0.0f);
    Run("SetPTransformation(nil, 1, 2, 3, 4, 5, 6)"); // null object: nothing
}

TEST_F(GameObjectFunctions, SetPTransformationRollsThenPitchesThenYaws)
{
    struct Case
    {
        plat::Vector3 local;
        const char* angles; // yaw, pitch, roll
        plat::Vector3 world;
    };
    // The third and fourth rows pin the order. Roll takes (1, 0, 0) to (0, 1, 0) and pitch takes
    // that to (0, 0, 1); pitching first would end at (0, 1, 0). In the last row roll leaves z
    // alone, pitch turns it to -y, and yaw leaves that alone.
    const Case cases[] = {
        {{1, 0, 0}, "0, 0, math.pi / 2", {0, 1, 0}},                      // roll about z
        {{0, 1, 0}, "0, math.pi / 2, 0", {0, 0, 1}},                      // pitch about x
        {{1, 0, 0}, "0, math.pi / 2, math.pi / 2", {0, 0, 1}},            // roll before pitch
        {{0, 1, 0}, "math.pi / 2, math.pi / 2, 0", {1, 0, 0}},            // pitch before yaw
        {{0, 0, 1}, "math.pi / 2, math.pi / 2, math.pi / 2", {0, -1, 0}}, // all three
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angles);
        wheel->SetPosition(c.local);
        wheel->UpdateTransforms();
        // The move is zero, so the translation row shows the rotated position alone.
        Run(std::string("SetPTransformation(Wheel, 0, 0, 0, ") + c.angles + ")");
        const plat::Matrix& world = wheel->GetWorldMatrix();
        EXPECT_NEAR(world.m[3][0], c.world.x, 1e-5f);
        EXPECT_NEAR(world.m[3][1], c.world.y, 1e-5f);
        EXPECT_NEAR(world.m[3][2], c.world.z, 1e-5f);
    }
}
