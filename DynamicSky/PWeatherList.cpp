/*
 * Reads the weather records and decides which one follows and when. Load appends them from the
 * file, ChooseNext makes random tries among them until one is accepted, and NextChangeTime turns a
 * record's base duration and spread into a random time.
 */
#include "DynamicSky/PWeatherList.h"

#include "DynamicSky/PSkyTextReader.h"
#include "platform/random/Random.h"

#include <limits>

void CPWeatherList::Load(const std::string& name)
{
    CPSkyTextReader file("Data\\Clouds\\" + name);
    if (!file.IsLoaded())
        return;
    file.NextLine();
    const int32_t count = file.Count(0, kLinesPerRecord);
    // The comma operator takes the next line first and then parses its first value, so one call
    // uses up one line.
    auto nextFloat = [&file] { return file.NextLine(), file.Float(0); };
    auto nextInt = [&file] { return file.NextLine(), file.Int(0); };
    for (int32_t i = 0; i < count; ++i)
    {
        CPWeatherRecord record;
        // The order of these reads is the file format. They take 15 lines, which must stay equal
        // to kLinesPerRecord.
        record.fadeTime = nextFloat();
        record.baseDuration = nextFloat();
        record.spread = nextFloat();
        file.NextLine();
        record.groupName = file.Name(0);
        record.value5 = nextInt();
        record.value6 = nextInt();
        record.value7 = nextFloat();
        record.value8 = nextFloat();
        record.value9 = nextInt();
        record.value10 = nextFloat();
        record.value11 = nextInt();
        record.value12 = nextInt();
        record.overcast = nextInt();
        record.acceptance = nextFloat();
        record.value15 = nextInt();
        records.push_back(record);
    }
}

int32_t CPWeatherList::ChooseNext(int32_t current) const
{
    const auto count = static_cast<int32_t>(records.size());
    bool anyOther = false;
    // A weight of 0 counts too, since a roll of 0 passes the test below. Without this check the
    // loop could run forever.
    for (int32_t i = 0; i < count; ++i)
        anyOther = anyOther || (i != current && records[static_cast<size_t>(i)].acceptance >= 0.0f);
    if (!anyOther)
        return current;
    for (;;)
    {
        const int32_t i = plat::Random() % count;
        if (i == current)
            continue;
        const int32_t roll = plat::Random() % 100;
        if (static_cast<float>(roll) * 0.01f <= records[static_cast<size_t>(i)].acceptance)
            return i;
    }
}

float CPWeatherList::NextChangeTime(const CPWeatherRecord& record)
{
    const float base = record.baseDuration;
    const float x = base * record.spread;
    const float steps = x * 20.0f;
    // The negated test also catches a NaN. Fewer than one step would make the remainder below
    // divide by zero.
    if (!(steps >= 1.0f))
        return base - x;
    const int32_t m = steps >= static_cast<float>(std::numeric_limits<int32_t>::max())
                          ? std::numeric_limits<int32_t>::max()
                          : static_cast<int32_t>(steps);
    // A base of 60 with a spread of 0.5 gives x = 30 and 600 steps, so the result runs from 30 to
    // 89.9.
    return static_cast<float>(plat::Random() % m) * 0.1f + base - x;
}
