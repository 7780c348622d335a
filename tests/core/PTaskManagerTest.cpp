/*
 * Runs a task manager over probe processes that append their label to a shared log at each update,
 * so a test can compare who ran and in what order. AddTask starts a process and files it by
 * priority, RunFrame updates the running ones and drops the stopped, and KillAll only marks them.
 * The fixture owns the probes it makes, while the manager lists them by pointer.
 */
#include "core/PTaskManager.h"
#include "tests/core/ProcessProbe.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct TaskManagerFixture : testing::Test
{
    // The returned pointer stays good as more probes are made: a growing vector moves the
    // unique_ptrs, not the probes they own.
    ProcessProbe* Make(int32_t priority, const std::string& label)
    {
        owned.push_back(std::make_unique<ProcessProbe>(priority, label, &log));
        return owned.back().get();
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> labels;
        // The cast is unchecked, so this helper holds only while every listed process is a
        // ProcessProbe.
        for (IPProcess* process : tasks.GetProcesses())
            labels.push_back(static_cast<ProcessProbe*>(process)->label);
        return labels;
    }

    // Members are destroyed in reverse order: the manager first, then the probes, and last the log
    // that the probes point to.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ProcessProbe>> owned;
    CPTaskManager tasks;
};
} // namespace

TEST_F(TaskManagerFixture, OrdersByPriorityThenByAddition)
{
    struct Case
    {
        std::vector<std::pair<int32_t, std::string>> added;
        std::vector<std::string> expected;
    };
    // Equal priorities keep the order of addition, as 400a and 400b show. The second case spans
    // the whole int32_t range, where comparing by subtraction would overflow.
    const Case cases[] = {
        {{{500, "500"}, {100, "100"}, {400, "400a"}, {400, "400b"}, {5000, "5000"}},
         {"100", "400a", "400b", "500", "5000"}},
        {{{0, "zero"}, {-1, "minus1"}, {-2147483647 - 1, "min"}, {2147483647, "max"}},
         {"min", "minus1", "zero", "max"}},
    };
    for (const Case& c : cases)
    {
        CPTaskManager fresh;
        std::vector<std::string> labels;
        for (const auto& [priority, label] : c.added)
            ASSERT_TRUE(fresh.AddTask(Make(priority, label)));
        for (IPProcess* process : fresh.GetProcesses())
            labels.push_back(static_cast<ProcessProbe*>(process)->label);
        EXPECT_EQ(labels, c.expected);
    }
}

TEST_F(TaskManagerFixture, RefusesNullAndRunningProcesses)
{
    ProcessProbe* process = Make(10, "a");
    EXPECT_FALSE(tasks.AddTask(CPRef()));
    ASSERT_TRUE(tasks.AddTask(process));
    EXPECT_TRUE(process->IsRunning());
    EXPECT_TRUE(tasks.IsListed(process));
    EXPECT_FALSE(tasks.AddTask(process));
    EXPECT_EQ(tasks.GetCount(), 1u);
}

TEST_F(TaskManagerFixture, PriorityIsReadOnlyWhenAdded)
{
    ProcessProbe* late = Make(900, "late");
    tasks.AddTask(late);
    tasks.AddTask(Make(500, "mid"));
    // Priority 1 would put it ahead of "mid" if the list were sorted again, but it keeps the place
    // that 900 gave it.
    late->SetPriority(1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"mid", "late"}));
}

TEST_F(TaskManagerFixture, KilledProcessesStopAndCanBeAddedAgainOnce)
{
    ProcessProbe* a = Make(100, "a");
    ProcessProbe* b = Make(200, "b");
    tasks.AddTask(a);
    tasks.AddTask(b);
    tasks.KillAll();
    for (ProcessProbe* process : {a, b})
    {
        EXPECT_TRUE(process->IsStopRequested());
        EXPECT_FALSE(process->IsRunning());
    }
    EXPECT_EQ(tasks.GetCount(), 2u) << "killing only marks; the frame drops them";

    // With 300 the process belongs behind b, whose entry of priority 200 is still listed though
    // stopped, so the order shows whether the old entry of a was moved.
    a->SetPriority(300);
    ASSERT_TRUE(tasks.AddTask(a)) << "a killed process is addable again";
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "a"})) << "moved, not listed twice";

    tasks.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(tasks.IsListed(b));
}

TEST_F(TaskManagerFixture, FrameUpdatesInOrderAndDropsStoppedProcesses)
{
    ProcessProbe* first = Make(1, "first");
    ProcessProbe* second = Make(2, "second");
    ProcessProbe* third = Make(3, "third");
    for (ProcessProbe* process : {third, first, second})
        tasks.AddTask(process);

    tasks.RunFrame();
    // Stopped between frames, it gets no second update: the first frame logs three labels and the
    // next one two.
    second->Stop();
    tasks.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "first", "third"}));
    EXPECT_FALSE(tasks.IsListed(second));
    EXPECT_EQ(tasks.GetCount(), 2u);
}

TEST_F(TaskManagerFixture, AWatchHearsEveryUpdateWhileItIsSet)
{
    ProcessProbe* first = Make(1, "first");
    ProcessProbe* second = Make(2, "second");
    for (ProcessProbe* process : {second, first})
        tasks.AddTask(process);
    std::vector<const IPProcess*> heard;
    tasks.SetUpdateWatch(
        [&heard](const IPProcess* process, double seconds)
        {
            EXPECT_GE(seconds, 0.0);
            heard.push_back(process);
        });
    tasks.RunFrame();
    EXPECT_EQ(heard, (std::vector<const IPProcess*>{first, second}));
    // A null watch ends the reports but not the updates: after this frame the log has four entries
    // while heard stays at two.
    tasks.SetUpdateWatch(nullptr);
    tasks.RunFrame();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(TaskManagerFixture, ProcessesAddedDuringAFrameAreSafe)
{
    // A process that stops and re-adds itself from its own step, and adds a newcomer.
    struct Restarter : ProcessProbe
    {
        using ProcessProbe::ProcessProbe;
        int32_t Update() override
        {
            // The base call comes first because it raises the count tested below, which limits the
            // restart to the first update.
            ProcessProbe::Update();
            if (updates == 1)
            {
                // The stop has to come before the re-adding, since AddTask refuses a process that
                // is running.
                Stop();
                manager->AddTask(this);
                manager->AddTask(newcomer);
            }
            return 0;
        }
        CPTaskManager* manager = nullptr;
        IPProcess* newcomer = nullptr;
    };
    Restarter restarter(5, "restarter", &log);
    restarter.manager = &tasks;
    restarter.newcomer = Make(9, "newcomer");
    tasks.AddTask(&restarter);

    tasks.RunFrame();
    tasks.RunFrame();
    // Additions made during a frame are reached in that same frame: the first one logs restarter,
    // restarter, newcomer, and the second restarter, newcomer.
    EXPECT_EQ(log, (std::vector<std::string>{"restarter", "restarter", "newcomer", "restarter",
                                             "newcomer"}));
    EXPECT_EQ(tasks.GetCount(), 2u);

    tasks.KillAll();
    tasks.RunFrame();
    EXPECT_EQ(tasks.GetCount(), 0u);
    EXPECT_TRUE(tasks.GetProcesses().empty());
}

TEST_F(TaskManagerFixture, DestroyedProcessesLeaveTheList)
{
    struct Reaper : ProcessProbe
    {
        using ProcessProbe::ProcessProbe;
        int32_t Update() override
        {
            ProcessProbe::Update();
            // This destroys the process that stands next in the list while the frame is still
            // going through it; the frame has to pass over it and go on to the survivor.
            victim.reset();
            return 0;
        }
        std::unique_ptr<ProcessProbe> victim;
    };
    auto reaper = std::make_unique<Reaper>(1, "reaper", &log);
    reaper->victim = std::make_unique<ProcessProbe>(2, "victim", &log);
    tasks.AddTask(reaper->victim.get());
    tasks.AddTask(reaper.get());
    ProcessProbe* survivor = Make(3, "survivor");
    tasks.AddTask(survivor);

    tasks.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"reaper", "survivor"}));
    // Destroying the reaper outside a frame takes it off the list at once, with no RunFrame
    // needed.
    reaper.reset();
    EXPECT_EQ(Order(), (std::vector<std::string>{"survivor"}));
}
