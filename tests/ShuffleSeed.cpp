// A shuffled run names its seed, so an order that fails can be run again with
// --gtest_random_seed. The full printer names it itself; the brief one does not.

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
class ShuffleSeedPrinter final : public testing::EmptyTestEventListener
{
    void OnTestIterationStart(const testing::UnitTest& run, int) override
    {
        if (GTEST_FLAG_GET(shuffle) && GTEST_FLAG_GET(brief))
        {
            std::printf("shuffled with --gtest_random_seed=%d\n", run.random_seed());
            std::fflush(stdout);
        }
    }
};

const bool kShuffleSeedPrinterListed = []
{
    testing::UnitTest::GetInstance()->listeners().Append(new ShuffleSeedPrinter);
    return true;
}();
} // namespace
