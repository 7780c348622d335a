// Cloud and cloud group files: the input is read as a cloud file ("c") and as a group file
// ("g"); a group reaches a small cloud file by the name "a", or the input itself by "c".
// Every puff must belong to its cloud and come from the input's own lines; showing and hiding
// the group must reach every cloud.
#include "DynamicSky/PCloud.h"
#include "DynamicSky/PCloudGroup.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGameFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
const uint8_t kSmallCloud[] = "points 1\np 0 0 0\npuffs 1\nc 1 0 0\ni 0 1\nv 1\ns 0\nz 2 3\n";

void CheckCloud(const CPCloud& cloud, size_t size)
{
    // Five lines a puff, one byte a line at least.
    FuzzCheck(cloud.puffs.size() <= size / 5);
    for (const CPPuff& puff : cloud.puffs)
        FuzzCheck(puff.cloud == &cloud);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("cloud");
    static const bool small = folder.Write("Data/Clouds/a", kSmallCloud, sizeof kSmallCloud - 1);
    if (!small || !folder.Write("Data/Clouds/c", data, size) ||
        !folder.Write("Data/Clouds/g", data, size))
        return 0;

    CPCloud cloud;
    cloud.Load("c", 1.5f, 0.5f);
    CheckCloud(cloud, size);

    CPCloudGroup group;
    group.Load("g");
    FuzzCheck(group.clouds.size() == group.cloudList.size());
    for (const CPCloudGroup::Entry& entry : group.clouds)
        CheckCloud(*entry.cloud, std::max(size, sizeof kSmallCloud));
    group.SetVisible(true, true);
    for (const CPCloud* member : group.cloudList)
        FuzzCheck(member->opacity == 255.0f && member->fadingIn);
    group.SetVisible(false, false);
    for (const CPCloud* member : group.cloudList)
        FuzzCheck(member->fadingOut && member->changed);
    return 0;
}
