/*
 * Exercises CPGameObject trees together with the services around them: the task manager that runs
 * their animations and particle systems, the dispatcher that carries commands to a receiver, ray
 * picking, deep copying and flames. A fixture installs its own task manager and dispatcher as the
 * global ones, so a tree reaches them without being handed either. Tests build a tree, trigger
 * events and compare what reached fakes that record calls. Reading the receiver empties its queue,
 * so each check covers only the commands posted since the one before.
 */
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PEnemyBehaviour.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PRayQuery.h"
#include "core/PTaskManager.h"
#include "tests/core/GameObjectFakes.h"

#include <gtest/gtest.h>

namespace
{
CPClipRequest MakeClip(const std::string& name)
{
    CPClipRequest request;
    request.name = name;
    return request;
}

using Strings = std::vector<std::string>;

struct GameObjectEvents : testing::Test
{
    GameObjectEvents()
    {
        SetTaskManager(&tasks);
        SetCommandDispatcher(&dispatcher);
    }
    // The globals go back to null first, then the processes are killed and one frame is run while
    // the content they belong to still exists. The trees are deleted last. The members themselves
    // are destroyed after this body, so no global points at them by then.
    ~GameObjectEvents() override
    {
        SetTaskManager(nullptr);
        SetCommandDispatcher(nullptr);
        tasks.KillAll();
        tasks.RunFrame();
        for (CPGameObject* root : roots)
            DeleteTree(root);
        MadeByCopies().clear();
    }

    CPGameObject* Root(const std::string& name)
    {
        roots.push_back(new CPGameObject(name));
        return roots.back();
    }
    CPGameObject* Child(CPGameObject* parent, const std::string& name)
    {
        auto* child = new CPGameObject(name);
        parent->AddChild(child);
        return child;
    }
    // Every command the receiver got, as "command:parameters".
    Strings Received()
    {
        // Taking a command removes it, so a second call returns an empty list unless something new
        // was posted. Parameters are joined without a separator: a command x with parameters 1 and
        // 2 would read x:12.
        Strings seen;
        while (receiver->SetNextCommand())
        {
            const CPCommandEntry* entry = receiver->GetCurrentCommand();
            std::string text = entry->command + ":";
            for (const std::string& parameter : entry->parameters)
                text += parameter;
            seen.push_back(text);
        }
        return seen;
    }

    CPTaskManager tasks;
    CPCommandDispatcher dispatcher;
    CPCommandReceiver* receiver = Keep(new CPCommandReceiver);
    std::vector<CPGameObject*> roots;
};

// Logs the different calls in one list, so a comparison checks their order as well as their
// number. The two vectors and the first flag of TakeDamage are ignored and stay unchecked.
struct EnemyProbe : IPEnemyBehaviour
{
    void OnActionAnimationEnd() override { calls.push_back("end"); }
    void PerformAttack() override { calls.push_back("attack"); }
    void TakeDamage(const plat::Vector3&, const plat::Vector3&, float amount, bool,
                    bool quiet) override
    {
        calls.push_back("damage " + std::to_string(amount) + (quiet ? " quiet" : ""));
    }
    Strings calls;
};

// The box has its centre at the object's origin and half sizes of 1, so with position x = 5 it
// covers x from 4 to 6 once the transforms are updated.
CPGameObject* Boxed(CPGameObject* object, const plat::Vector3& position)
{
    object->GetCollisionBoxes().emplace_back(plat::Vector3{}, plat::Vector3{1, 1, 1});
    object->SetPosition(position);
    return object;
}

// A ray down the x axis from the origin, 100 long.
CPRayQuery RayAlongX()
{
    // The direction has unit length, so distances are world units. Pick writes the hit and the
    // shortened distance back into the query, so the tests make a fresh one for each pick.
    CPRayQuery query;
    query.start = {0, 0, 0};
    query.direction = {1, 0, 0};
    query.distance = 100;
    return query;
}
} // namespace

TEST_F(GameObjectEvents, ActivateAddsTheTreeProcessesAndPostsOnce)
{
    CPGameObject* root = Root("tank");
    CPGameObject* turret = Child(root, "turret");
    auto* idle = new FakeAnimation;
    auto* smoke = new FakeDrawable;
    root->AddAnimation("idle", idle);
    root->SetCommandReceiver(receiver);
    turret->SetDrawable(smoke, CPGameObject::kParticleSystem);

    root->Activate(300);
    EXPECT_TRUE(idle->loop);
    // The list shows the order of the walk: the root's animation, then the child's particle
    // system, and the receiver last.
    EXPECT_EQ(tasks.GetProcesses(), (std::vector<IPProcess*>{idle, smoke, receiver}));
    for (IPProcess* process : tasks.GetProcesses())
        EXPECT_EQ(process->GetPriority(), 300);
    EXPECT_EQ(Received(), (Strings{"add_object:" + ObjectToText(root)}));
    EXPECT_EQ(TextToObject(ObjectToText(root)), root);

    root->Activate(300);
    EXPECT_TRUE(Received().empty()) << "a second activation does nothing";

    // The second call must post nothing, or delete_object would appear twice below. The turret is
    // switched off through the root and gets no command of its own.
    root->Deactivate();
    root->Deactivate();
    EXPECT_EQ(Received(), (Strings{"delete_object:" + ObjectToText(root)}));
    EXPECT_FALSE(idle->IsRunning());
    EXPECT_FALSE(smoke->IsRunning());
    EXPECT_TRUE(receiver->IsRunning()) << "the receiver stays with the task manager";
    EXPECT_FALSE(turret->IsActive());
}

TEST_F(GameObjectEvents, InvisibleParticleSystemIsNotStartedButIsStopped)
{
    CPGameObject* root = Root("torch");
    auto* fire = new FakeDrawable;
    root->SetDrawable(fire, CPGameObject::kParticleSystem);
    root->SetVisible(false);
    root->Activate(10);
    EXPECT_FALSE(tasks.IsListed(fire));

    // Activation left the hidden fire alone, so it is started by hand to give Deactivate something
    // to stop; the object is still invisible at that point.
    fire->Start();
    root->Deactivate();
    EXPECT_FALSE(fire->IsRunning());
}

TEST_F(GameObjectEvents, DamageAndAnimationEndReachReceiverAndEnemy)
{
    CPGameObject* root = Root("enemy");
    EnemyProbe enemy;
    root->SetEnemyAction(&enemy);
    root->Damage({}, {}, 5, false, false); // no receiver yet: nothing posted
    root->SetCommandReceiver(receiver);
    receiver->Start();

    root->Damage({}, {}, 12.5f, false, false);
    root->Damage({}, {}, 3, false, true);
    root->OnAnimationEnd();
    root->EndActionAnimation();
    root->RunAttackStep();
    // The quiet hit of 3 is absent because it reaches the enemy only. A command carries the amount
    // with two decimals, 12.5 as 12.50, while the probe logs six.
    EXPECT_EQ(Received(), (Strings{"damage:12.50", "animation_end:" + ObjectToText(root)}));
    EXPECT_EQ(enemy.calls, (Strings{"damage 5.000000", "damage 12.500000", "damage 3.000000 quiet",
                                    "end", "attack"}));
}

TEST_F(GameObjectEvents, PickKeepsTheNearestHitAndItsRoot)
{
    // Both child orders are tried so that the answer cannot come from the order alone. The near
    // box starts at x = 4, the far one at x = 8: with the far one first, the hit at 8 has to be
    // replaced; otherwise it has to be turned down.
    for (bool nearFirst : {true, false})
    {
        CPGameObject* root = Root("row");
        CPGameObject* holder = Child(root, "holder");
        holder->SetCommandReceiver(receiver);
        CPGameObject* nearBox = Boxed(new CPGameObject("near"), {5, 0, 0});
        CPGameObject* farBox = Boxed(new CPGameObject("far"), {9, 0, 0});
        holder->AddChild(nearFirst ? nearBox : farBox);
        holder->AddChild(nearFirst ? farBox : nearBox);
        // Picking relies on bounds that UpdateTransforms computes, so it has to run after the
        // boxes, positions and links are set.
        root->UpdateTransforms();

        CPRayQuery query = RayAlongX();
        ASSERT_TRUE(root->Pick(query));
        EXPECT_EQ(query.hitObject.Get(), nearBox);
        EXPECT_NEAR(query.distance, 4.0f, 1e-5f);
        EXPECT_NEAR(query.hitPlane.a, -4.0f, 1e-5f) << "the -x face";
        EXPECT_EQ(query.hitRoot.Get(), holder) << "nearest ancestor with a receiver";
    }
}

TEST_F(GameObjectEvents, PickSkipsExcludedAndNonCollidableSubtrees)
{
    CPGameObject* root = Root("root");
    CPGameObject* wall = Boxed(Child(root, "wall"), {5, 0, 0});
    // At local position 0 the brick fills the same space as the wall, x from 4 to 6. It would be
    // hit in the wall's place if the search still reached it, which gives the two misses below
    // their meaning.
    CPGameObject* brick = Boxed(Child(wall, "brick"), {0, 0, 0});
    root->UpdateTransforms();

    CPRayQuery query = RayAlongX();
    ASSERT_TRUE(root->Pick(query));
    EXPECT_EQ(query.hitRoot.Get(), root) << "no receivers anywhere: the topmost ancestor";

    query = RayAlongX();
    query.excluded = wall;
    EXPECT_FALSE(root->Pick(query));
    EXPECT_FALSE(query.hitObject.IsValid());

    wall->SetCollidable(false);
    query = RayAlongX();
    EXPECT_FALSE(root->Pick(query)) << "the collidable child is not reached";
    EXPECT_TRUE(brick->IsCollidable());

    wall->SetCollidable(true);
    query = RayAlongX();
    query.distance = 3.5f;
    EXPECT_FALSE(root->Pick(query)) << "the segment ends before the bounds";
}

TEST_F(GameObjectEvents, CopyFromMakesADeepCopyWithItsOwnContent)
{
    CPGameObject* source = Root("jeep");
    CPGameObject* wheel = Child(source, "wheel");
    auto* idle = new FakeAnimation;
    auto* body = new FakeDrawable(7);
    auto* physics = new FakeBody;
    physics->mass = 900;
    source->AddAnimation("idle", idle);
    source->SetDrawable(body, CPGameObject::kMeshNode);
    source->SetPhysicData(physics);
    source->SetCommandReceiver(receiver);
    source->SetFlameType(2);
    source->SetParam("not copied");
    auto& box =
        source->GetCollisionBoxes().emplace_back(plat::Vector3{0, 0, 1}, plat::Vector3{2, 1, 1});
    box.localMatrix = plat::MatrixTranslation(0, 0, 50);
    source->SetPosition({1, 2, 3});
    source->UpdateTransforms();
    source->AddLod(source, 0);
    source->AddLod(new CPGameObject("jeep_far"), 150); // owned by the source

    CPGameObject* copy = Root("jeep");
    copy->CopyFrom(source);

    auto* copiedIdle = copy->GetCurrentAnimation().As<FakeAnimation>();
    ASSERT_NE(copiedIdle, nullptr);
    EXPECT_NE(copiedIdle, idle);
    EXPECT_EQ(copiedIdle->owner, copy);
    EXPECT_TRUE(copiedIdle->loop);
    EXPECT_TRUE(copy->IsAnimated());

    auto* copiedBody = copy->GetDrawable().As<FakeDrawable>();
    ASSERT_NE(copiedBody, nullptr);
    EXPECT_EQ(copiedBody->copiedFrom, body);
    EXPECT_EQ(copiedBody->owner, copy);
    EXPECT_EQ(copiedBody->lastWorld, copy->GetWorldMatrix()) << "transforms ran after the copy";

    auto* copiedPhysics = copy->GetPhysicData().As<FakeBody>();
    ASSERT_NE(copiedPhysics, nullptr);
    EXPECT_NE(copiedPhysics, physics);
    EXPECT_EQ(copiedPhysics->mass, 900);

    ASSERT_EQ(copy->GetChildren().size(), 1u);
    CPGameObject* copiedWheel = copy->FindChild("wheel").As<CPGameObject>();
    ASSERT_NE(copiedWheel, nullptr);
    EXPECT_NE(copiedWheel, wheel);
    EXPECT_EQ(copiedWheel->GetParentPointer(), copy);

    ASSERT_EQ(copy->GetCollisionBoxes().size(), 1u);
    EXPECT_EQ(copy->GetCollisionBoxes()[0].localMatrix.m[3][2], 50.0f) << "placement kept";
    // Box centre 1 plus half size 1, plus 50 from the box's own matrix, plus 3 from the position
    // give 55. Had the copy dropped the box matrix, this would be 5.
    EXPECT_NEAR(copy->GetCollisionBounds().max.z, 55.0f, 1e-4f) << "where the source has it";
    EXPECT_EQ(copy->GetPosition(), source->GetPosition());
    EXPECT_EQ(copy->GetCommandReceiver().Get(), receiver);
    EXPECT_EQ(copy->GetFlameType(), 2);
    EXPECT_EQ(copy->GetParam(), "");
    EXPECT_TRUE(copy->GetLods().empty()) << "levels of detail stay with the source";
    EXPECT_FALSE(copy->IsActive());
}

TEST_F(GameObjectEvents, CopyOntoItselfIsRefused)
{
    CPGameObject* object = Root("loop");
    Child(object, "child");
    object->CopyFrom(object);
    EXPECT_EQ(object->GetChildren().size(), 1u);
}

TEST_F(GameObjectEvents, StartFlameAddsOneFlameChildOnce)
{
    std::vector<int32_t> asked;
    // The source is a setting of the whole class and this one refers to a local vector, so it is
    // taken out again below before that vector goes.
    CPGameObject::SetFlameSource(
        [&asked](int32_t index) -> CPRef
        {
            asked.push_back(index);
            return index == 2 ? new FakeDrawable(index) : nullptr;
        });
    CPGameObject* barrel = Root("barrel");
    CPGameObject* lid = Child(barrel, "lid");
    barrel->SetFlameType(2);
    lid->SetFlameType(9);

    barrel->StartFlame();
    barrel->StartFlame();
    CPGameObject::SetFlameSource(nullptr);

    // Two StartFlame calls ask for each type once, the parent's before the child's. The type is
    // set back to -1 on use, also for type 9, which yields nothing.
    EXPECT_EQ(asked, (std::vector<int32_t>{2, 9})) << "each flame type is used once";
    EXPECT_EQ(barrel->GetFlameType(), -1);
    EXPECT_EQ(lid->GetFlameType(), -1);
    EXPECT_EQ(lid->GetChildren().size(), 0u) << "an unknown prototype gives no flame";
    ASSERT_EQ(barrel->GetChildren().size(), 2u);
    auto* flame = barrel->GetChildren()[1].As<CPGameObject>();
    EXPECT_EQ(flame->GetName(), "flame");
    EXPECT_EQ(flame->GetDrawableKind(), CPGameObject::kParticleSystem);
    auto* emitter = flame->GetDrawable().As<FakeDrawable>();
    EXPECT_EQ(emitter->tag, 2);
    EXPECT_EQ(emitter->owner, flame);
    EXPECT_EQ(emitter->GetPriority(), 200);
    EXPECT_TRUE(tasks.IsListed(emitter));
}

TEST_F(GameObjectEvents, ClipsAndFlameMaterialReachTheRightContent)
{
    CPGameObject* root = Root("ogre");
    CPGameObject* arm = Child(root, "arm");
    CPGameObject* torch = Child(root, "torch");
    auto* body = new FakeDrawable;
    auto* armMesh = new FakeDrawable;
    auto* light = new FakeDrawable;
    root->SetDrawable(body, CPGameObject::kAnimatedMesh);
    arm->SetDrawable(armMesh, CPGameObject::kMeshNode);
    torch->SetDrawable(light, CPGameObject::kLight);

    root->SetAnimation(MakeClip("walk"), false);
    root->SetAnimation(MakeClip("walk"), true);
    EXPECT_EQ(body->clips, (Strings{"walk", "walk!"}));
    EXPECT_TRUE(armMesh->clips.empty());

    root->PushContentLink();
    EXPECT_EQ(body->material, nullptr) << "no flame material set";
    FakeDrawable* burnt = Keep(new FakeDrawable);
    for (CPGameObject* object : {root, arm, torch})
        object->SetFlameMaterial(burnt);
    root->PushContentLink();
    EXPECT_EQ(body->material, burnt);
    EXPECT_EQ(armMesh->material, burnt);
    // The light had the flame material set as well, yet the push leaves its content untouched.
    EXPECT_EQ(light->material, nullptr);
}
