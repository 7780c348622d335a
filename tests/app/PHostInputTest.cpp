#include "app/PHostInput.h"
#include "interface/PInputManager.h"

#include <gtest/gtest.h>

TEST(HostInput, KeysGoDownAndUpByTheirNames)
{
    CPHostInput list;
    std::string error;
    ASSERT_TRUE(list.Parse("0 key NumPad 7\n0 key Space\n1 keyup NumPad   7\n", error)) << error;
    CPInputManager input;
    const struct
    {
        int32_t frame;
        bool numPad7, space;
    } frames[] = {{0, true, true}, {1, false, true}, {2, false, true}};
    for (const auto& f : frames)
    {
        list.Apply(f.frame, input);
        EXPECT_EQ(input.IsKeyDown(0x47), f.numPad7) << f.frame;
        EXPECT_EQ(input.IsKeyDown(0x39), f.space) << f.frame;
    }

    for (const char* bad : {"0 key space\n", "0 key\n", "0 keyup Space Bar\n"})
    {
        EXPECT_FALSE(list.Parse(bad, error)) << bad;
        EXPECT_NE(error.find("input line 1"), std::string::npos) << error;
    }
}
