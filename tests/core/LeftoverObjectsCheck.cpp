// No case leaves anything for a frame's end or a run's end to free: no object waiting for
// deletion, no tree made for a script. What one case left would be freed in a later case's
// frames or at the end of its run, in the middle of what that case counts, and only in the
// orders of a shuffled run that put the two cases in one process.

#include "core/PObjectList.h"
#include "script/PScriptObjects.h"

#include <gtest/gtest.h>

namespace
{
class LeftoverObjectsCheck final : public testing::EmptyTestEventListener
{
    struct Leftovers
    {
        size_t pending = 0;
        size_t made = 0;
    };

    static Leftovers Count() { return {PendingObjects().size(), script::CountMadeObjects()}; }

    void OnTestStart(const testing::TestInfo&) override { atStart = Count(); }

    // Heard after the fixture's tear-down; a failure here is still the finished case's. Only
    // what the case added is its own: what an earlier case left is blamed on that case, and
    // stays where it is, as freeing it could reach what that case has torn down.
    void OnTestEnd(const testing::TestInfo&) override
    {
        const Leftovers atEnd = Count();
        if (atEnd.pending > atStart.pending)
            ADD_FAILURE() << atEnd.pending - atStart.pending
                          << " objects the case released still wait for a frame's end";
        if (atEnd.made > atStart.made)
            ADD_FAILURE() << atEnd.made - atStart.made
                          << " trees the case made for scripts are still alive";
    }

    Leftovers atStart;
};

// Listed once the flags are read, when a brief run has put its printer in: listeners hear a
// case's end in the reverse order of listing, so the printer hears of the failure.
class LeftoverObjectsCheckListing final : public testing::Environment
{
    void SetUp() override
    {
        check = new LeftoverObjectsCheck;
        Listeners().Append(check); // the listeners own it while it is listed
    }
    void TearDown() override
    {
        delete Listeners().Release(check);
        check = nullptr;
    }

    static testing::TestEventListeners& Listeners()
    {
        return testing::UnitTest::GetInstance()->listeners();
    }

    LeftoverObjectsCheck* check = nullptr;
};

testing::Environment* const kLeftoverObjectsCheckListing =
    testing::AddGlobalTestEnvironment(new LeftoverObjectsCheckListing);
} // namespace
