/*
 * Feeds input lists written as text through the host's parser and plays them frame by frame into
 * an input manager, then reads the key state back. A list has to be parsed before it is applied,
 * and the manager keeps a key's state between frames, so a frame without events changes nothing.
 */
#include "app/PHostInput.h"
#include "interface/PInputManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(HostInput, KeysGoDownAndUpByTheirNames)
{
    CPHostInput list;
    std::string error;
    // Names may contain spaces, and the run of three in "NumPad   7" still finds the same key as
    // the single one.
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

    // Key names are case-sensitive, must be present and must match as a whole, so "Space Bar" does
    // not pass as Space. The error gives the line, counted from 1.
    for (const char* bad : {"0 key space\n", "0 key\n", "0 keyup Space Bar\n"})
    {
        EXPECT_FALSE(list.Parse(bad, error)) << bad;
        EXPECT_NE(error.find("input line 1"), std::string::npos) << error;
    }
}

// The lines may come in any order of frames: the list is kept by frame, each frame's events in
// file order, and a frame asked for again is fed again.
TEST(HostInput, EventsAreKeptByFrameInFileOrderWithinAFrame)
{
    CPHostInput list;
    std::string error;
    ASSERT_TRUE(list.Parse("3 key Space\n0 key Space\n3 keyup Space\n0 keyup Space\n"
                           "1 key NumPad 7\n0 key NumPad 7\n",
                           error))
        << error;
    std::vector<std::pair<int32_t, CPHostInputEvent::Kind>> order;
    for (const CPHostInputEvent& event : list.GetEvents())
        order.emplace_back(event.frame, event.kind);
    const std::vector<std::pair<int32_t, CPHostInputEvent::Kind>> wanted = {
        {0, CPHostInputEvent::kKeyDown}, {0, CPHostInputEvent::kKeyUp},
        {0, CPHostInputEvent::kKeyDown}, {1, CPHostInputEvent::kKeyDown},
        {3, CPHostInputEvent::kKeyDown}, {3, CPHostInputEvent::kKeyUp},
    };
    EXPECT_EQ(order, wanted);

    CPInputManager input;
    const struct
    {
        int32_t frame;
        bool numPad7, space;
    } frames[] = {{0, true, false}, {2, true, false}, {3, true, false}, {4, true, false}};
    for (const auto& f : frames)
    {
        list.Apply(f.frame, input);
        EXPECT_EQ(input.IsKeyDown(0x47), f.numPad7) << f.frame;
        EXPECT_EQ(input.IsKeyDown(0x39), f.space) << f.frame;
    }
    // The key is released by hand because it is still down from frame 0; only frame 1's own event,
    // fed after frame 4, can press it again.
    input.SetKeyDown(0x47, false);
    list.Apply(1, input);
    EXPECT_TRUE(input.IsKeyDown(0x47)) << "frame 1 again";
}
