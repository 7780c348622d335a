#include "platform/video/FileMultiplexes.h"

#include <gtest/gtest.h>

namespace
{
using plat::video_detail::FileMultiplexes;
using plat::video_detail::FilePlace;

FilePlace At(int64_t pos)
{
    return FilePlace{pos, 0};
}

// Multiplexes begin at 1,000 and 5,000; a count broke there and at 3,000 (a packet lost).
TEST(FileMultiplexes, TellsWhichMultiplexPlacesLieIn)
{
    FileMultiplexes file;
    for (const int64_t pos : {1000, 5000})
        file.NoteStart(pos);
    for (const int64_t pos : {1000, 3000, 5000})
        file.NoteCountBreak(pos);

    struct Case
    {
        int64_t after, upTo, begun;
        bool inOne, surely;
    };
    const Case cases[] = {
        {100, 900, -1, true, true},      // within the first
        {900, 1000, 1000, false, false}, // across the first start, to the packet there
        {1000, 2000, -1, true, true},    // from the start on
        {1200, 3500, -1, true, false},   // across a lost packet
        {500, 6000, 5000, false, false}, // across both: the latest
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(file.Begun(At(c.after), At(c.upTo)), c.begun) << c.after << " to " << c.upTo;
        EXPECT_EQ(file.InOne(At(c.after), At(c.upTo)), c.inOne) << c.after << " to " << c.upTo;
        EXPECT_EQ(file.SurelyInOne(At(c.after), At(c.upTo)), c.surely)
            << c.after << " to " << c.upTo;
    }
    EXPECT_EQ(file.Begun(FilePlace{}, At(6000)), -1) << "a place not known";
    EXPECT_TRUE(file.InOne(FilePlace{}, At(6000)));
}

TEST(FileMultiplexes, AFileOfOneMultiplexIsNeverSurelyOne)
{
    FileMultiplexes file;
    EXPECT_EQ(file.Begun(At(0), At(1 << 20)), -1);
    EXPECT_TRUE(file.InOne(At(0), At(1 << 20)));
    EXPECT_FALSE(file.SurelyInOne(At(0), At(100))) << "the rules for one multiplex hold";
}

} // namespace
