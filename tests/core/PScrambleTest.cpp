/*
 * Checks that scrambling adds a repeating table to the bytes and that unscrambling restores them.
 */
#include "core/PScramble.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PScrambleTest, RestartsTheTableOnlyAtTheRangeStart)
{
    std::vector<uint8_t> bytes(2 * kScrambleTableSize + 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> plain = bytes;

    ScrambleBuffer(bytes.data(), bytes.size());
    // The probes stand at both sides of the table's wrap and on the last byte, which takes table
    // byte 2.
    for (size_t i :
         {size_t{0}, kScrambleTableSize - 1, kScrambleTableSize, 2 * kScrambleTableSize + 2})
        EXPECT_EQ(bytes[i],
                  static_cast<uint8_t>(plain[i] + ScrambleTableByte(i % kScrambleTableSize)))
            << i;
    EXPECT_NE(bytes, plain);

    UnscrambleBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, plain);
}
