// Cloud and cloud group files: the input is both a cloud file and a group file, and the group
// may name itself as its clouds' file. Every puff must belong to its cloud and come from the
// input's own lines; showing and hiding the group must reach every cloud.
#include "DynamicSky/PCloud.h"
#include "DynamicSky/PCloudGroup.h"
#include "fuzz/FuzzGameFolder.h"

#include <cstddef>
#include <cstdint>

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckCloud(const CPCloud& cloud, size_t size)
{
    // Five lines a puff, one byte a line at least.
    Check(cloud.puffs.size() <= size / 5);
    for (const CPPuff& puff : cloud.puffs)
        Check(puff.cloud == &cloud);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("cloud");
    if (!folder.Write("Data/Clouds/a", data, size))
        return 0;

    CPCloud cloud;
    cloud.Load("a", 1.5f, 0.5f);
    CheckCloud(cloud, size);

    CPCloudGroup group;
    group.Load("a");
    Check(group.clouds.size() == group.cloudList.size());
    for (const CPCloudGroup::Entry& entry : group.clouds)
        CheckCloud(*entry.cloud, size);
    group.SetVisible(true, true);
    for (const CPCloud* member : group.cloudList)
        Check(member->opacity == 255.0f && member->fadingIn);
    group.SetVisible(false, false);
    for (const CPCloud* member : group.cloudList)
        Check(member->fadingOut && member->changed);
    return 0;
}
