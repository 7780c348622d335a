/*
 * Kills a replacing write before it finishes, several times over, and checks that the old save
 * survives, that leftovers do not add up and that a later write cleans up.
 */
#include "platform/fs/ReplaceFile.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool Replace(const TempFolder& folder, const std::string& bytes, const plat::StepFault& fails = {})
{
    return plat::WriteFileReplacing(folder.Path("save0.sav"),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    fails);
}
} // namespace

// Writes killed part way, by as many processes, leave one temporary file between them, and
// the next write takes it for its own.
TEST(WriteFileReplacing, KilledWritesLeaveNothingThatPilesUp)
{
    TempFolder folder;
    folder.Write("save0.sav", "old");
    // Called with the name of each step the write reaches; returning false lets the step go ahead.
    const plat::StepFault killedAtSync = [](const std::string& step)
    {
        if (step == "sync")
            std::raise(SIGKILL);
        return false;
    };
    // Each write runs in a child process, so the signal ends the child alone. Should the write
    // return, _Exit(0) makes the exit check fail.
    for (int kill = 0; kill < 3; ++kill)
        EXPECT_EXIT(
            {
                Replace(folder, std::string(4096, 'n'), killedAtSync);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(folder.Read("save0.sav"), "old");
    // The save itself and at most one temporary file, not one for each kill.
    EXPECT_LE(folder.Names().size(), 2u);

    ASSERT_TRUE(Replace(folder, "new"));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"save0.sav"});
    EXPECT_EQ(folder.Read("save0.sav"), "new");
}
