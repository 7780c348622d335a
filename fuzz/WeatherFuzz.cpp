// Weather files: the records read are then drawn from as the sky draws them at every weather
// change, from every record, which must always end with a record of the list.
#include "DynamicSky/PWeatherList.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGameFolder.h"
#include "platform/random/Random.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("weather");
    if (!folder.Write("Data/Clouds/w", data, size))
        return 0;

    CPWeatherList list;
    list.Load("w");
    FuzzCheck(list.records.size() <= size / CPWeatherList::kLinesPerRecord);
    plat::SeedRandom(static_cast<uint32_t>(size));
    const auto count = static_cast<int32_t>(list.records.size());
    for (int32_t current = 0; current < count && current < 64; ++current)
    {
        const int32_t next = list.ChooseNext(current);
        FuzzCheck(next >= 0 && next < count);
        CPWeatherList::NextChangeTime(list.records[static_cast<size_t>(next)]);
    }
    return 0;
}
