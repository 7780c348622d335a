/*
 * Checks three things the weather list does: reading records from a text file, picking the next
 * record by weight, and drawing the time until the next change. The loading tests write their
 * files through the fixture and then call Load by bare name. The choice tests skip files and set
 * weights on records in memory. Random results stay repeatable because the fixture seeds the
 * generator before each test.
 */
#include "SkyFixture.h"

#include "DynamicSky/PWeatherList.h"

#include <set>

namespace
{

// Nearly every line holds a different value, so two fields read in the wrong order fail a check.
// The group name is written as given: one with a space has to bring its own quotes.
std::string Record(const std::string& group, float acceptance, int32_t overcast = 0)
{
    return "fade 2.5\nbase 60\nspread 0.5\ngroup " + group +
           "\nv5 5\nv6 6\nv7 7.5\nv8 8.5\nv9 9\nv10 10.5\nv11 11\nv12 12\novercast " +
           std::to_string(overcast) + "\naccept " + std::to_string(acceptance) + "\nv15 15\n";
}

// Position in weights is the index ChooseNext returns. The other fields keep their defaults, as
// the choice tests look only at the index.
CPWeatherList ListOf(const std::vector<float>& weights)
{
    CPWeatherList list;
    for (const float weight : weights)
    {
        CPWeatherRecord record;
        record.acceptance = weight;
        list.records.push_back(record);
    }
    return list;
}

class WeatherListTest : public SkyTest
{
};

} // namespace

TEST_F(WeatherListTest, RecordsAreFifteenLinesInFieldOrder)
{
    Write("Data/Clouds/w.txt",
          "count 2\n" + Record("clear", 0.25f) + Record("\"grey sky\"", 1.0f, 1));
    CPWeatherList list;
    list.Load("w.txt");
    ASSERT_EQ(list.records.size(), 2u);
    // r points into the vector, which the second Load may reallocate, so all checks through r come
    // before that call.
    const CPWeatherRecord& r = list.records[0];
    EXPECT_FLOAT_EQ(r.fadeTime, 2.5f);
    EXPECT_FLOAT_EQ(r.baseDuration, 60.0f);
    EXPECT_FLOAT_EQ(r.spread, 0.5f);
    EXPECT_EQ(r.groupName, "clear");
    EXPECT_EQ(r.value5, 5);
    EXPECT_EQ(r.value6, 6);
    EXPECT_FLOAT_EQ(r.value7, 7.5f);
    EXPECT_FLOAT_EQ(r.value8, 8.5f);
    EXPECT_EQ(r.value9, 9);
    EXPECT_FLOAT_EQ(r.value10, 10.5f);
    EXPECT_EQ(r.value11, 11);
    EXPECT_EQ(r.value12, 12);
    EXPECT_EQ(r.overcast, 0);
    EXPECT_FLOAT_EQ(r.acceptance, 0.25f);
    EXPECT_EQ(r.value15, 15);
    EXPECT_EQ(list.records[1].groupName, "grey sky");
    EXPECT_EQ(list.records[1].overcast, 1);

    // Loading again appends.
    list.Load("w.txt");
    EXPECT_EQ(list.records.size(), 4u);
    // Indices 0 and 1 hold the first load, so index 2 is the first record of the second.
    EXPECT_EQ(list.records[2].groupName, "clear");
}

TEST_F(WeatherListTest, ShortAndBadFiles)
{
    struct Case
    {
        const char* name;
        std::string text;
        // An exact count for the other cases, but only an upper limit for "huge".
        size_t records;
    };
    const Case cases[] = {
        {"missing", "", 0},
        {"zero", "count 0\n" + Record("a", 1.0f), 0},
        {"negative", "count -4\n" + Record("a", 1.0f), 0},
        // One record short: the second reads as zeros with an empty group name.
        {"short", "count 2\n" + Record("a", 1.0f), 2},
        // A count far beyond the bytes is cut to what they could hold.
        {"huge", "count 2147483647\n" + Record("a", 1.0f), 30},
    };
    for (const Case& c : cases)
    {
        // Writing nothing is what makes this case: Load must leave the list empty when there is no
        // file.
        if (std::string(c.name) != "missing")
            Write(std::string("Data/Clouds/") + c.name, c.text);
        CPWeatherList list;
        list.Load(c.name);
        EXPECT_LE(list.records.size(), c.records) << c.name;
        if (std::string(c.name) != "huge")
        {
            EXPECT_EQ(list.records.size(), c.records) << c.name;
        }
    }
    // The lists in the loop are gone by now, so the short file is loaded once more to look inside
    // its padded second record.
    Write("Data/Clouds/short", "count 2\n" + Record("a", 1.0f));
    CPWeatherList list;
    list.Load("short");
    ASSERT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.records[1].groupName, "");
    EXPECT_FLOAT_EQ(list.records[1].baseDuration, 0.0f);
}

TEST_F(WeatherListTest, ChoiceIsWeightedAndNeverTheSameRecord)
{
    // Record 2 is as heavy as record 0, so its count of zero can only come from being the current
    // one.
    const CPWeatherList list = ListOf({1.0f, 0.0f, 1.0f, 0.5f});
    std::vector<int> taken(4, 0);
    for (int i = 0; i < 4000; ++i)
        ++taken[static_cast<size_t>(list.ChooseNext(2))];
    EXPECT_EQ(taken[2], 0);
    // Weights 1, 0 and 0.5 among records 0, 1 and 3: about 2 : 0.02 : 1.
    EXPECT_GT(taken[0], taken[3] * 3 / 2);
    // With 4000 draws the shares are near 2649, 26 and 1325, which leaves wide room around both
    // factors.
    EXPECT_GT(taken[3], taken[1] * 10);
    EXPECT_GT(taken[1], 0);

    // Seeded, the sequence of choices repeats.
    plat::SeedRandom(77);
    std::vector<int32_t> first, second;
    for (int i = 0; i < 20; ++i)
        first.push_back(list.ChooseNext(0));
    // Seeding again returns the generator to the same state, so the second run of 20 must match
    // the first.
    plat::SeedRandom(77);
    for (int i = 0; i < 20; ++i)
        second.push_back(list.ChooseNext(0));
    EXPECT_EQ(first, second);
}

TEST_F(WeatherListTest, ChoiceEndsWhenNothingElseCanBeTaken)
{
    struct Case
    {
        std::vector<float> weights;
        int32_t current;
        int32_t expected;
    };
    // Where no other record can be accepted, the current index comes back, even for an empty list.
    // Negative weights are never taken, which is why the last case can only end at index 2.
    const Case cases[] = {
        {{}, 0, 0},
        {{1.0f}, 0, 0},
        {{1.0f, -0.5f, -1.0f}, 0, 0},
        {{-1.0f, 0.7f}, 1, 1},
        {{-1.0f, -1.0f, 0.0f}, 0, 2}, // weight 0 is still taken now and then
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListOf(c.weights).ChooseNext(c.current), c.expected) << c.weights.size();
}

TEST_F(WeatherListTest, NextChangeTimeSpreadsAroundTheBase)
{
    CPWeatherRecord record;
    record.baseDuration = 60.0f;
    record.spread = 0.5f;
    std::set<float> seen;
    for (int i = 0; i < 3000; ++i)
    {
        const float t = CPWeatherList::NextChangeTime(record);
        EXPECT_GE(t, 30.0f);
        // The spread is 60 * 0.5 = 30 either way. Steps of a tenth run from 30.0 to 89.9, and the
        // extra 0.01 allows for float rounding.
        EXPECT_LE(t, 89.91f);
        seen.insert(t);
    }
    // About 600 different times are possible, so 3000 draws should show far more than 400.
    EXPECT_GT(seen.size(), 400u);

    struct Case
    {
        float base;
        float spread;
        float expected;
    };
    // Too little spread to step in tenths: exactly base - x; never a division by zero.
    const Case fixed[] = {
        {60.0f, 0.0f, 60.0f}, {10.0f, 0.004f, 9.96f}, {0.0f, 0.5f, 0.0f}, {50.0f, -0.1f, 55.0f}};
    // For 10 and 0.004, x is 0.04, giving 9.96. A negative spread adds instead: 50 and -0.1 make x
    // -5, giving 55.
    for (const Case& c : fixed)
    {
        record.baseDuration = c.base;
        record.spread = c.spread;
        EXPECT_FLOAT_EQ(CPWeatherList::NextChangeTime(record), c.expected) << c.spread;
    }
}
