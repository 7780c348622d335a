/*
 * Reads a group file, loads the clouds it names, and moves or shows them together. Each cloud
 * keeps its offset, so its world position can be worked out again whenever the group position
 * changes. SetVisible sets the fade flags on the clouds and, if asked, their end values too.
 */
#include "DynamicSky/PCloudGroup.h"

#include "DynamicSky/PSkyTextReader.h"

void CPCloudGroup::Load(const std::string& name)
{
    CPSkyTextReader file("Data\\Clouds\\" + name);
    if (!file.IsLoaded())
        return;
    file.NextLine();
    position = file.Vector();
    file.NextLine();
    firstValue = file.Float(0);
    file.NextLine();
    secondValue = file.Int(0);
    file.NextLine();
    vectorValue = file.Vector();
    file.NextLine();
    thirdValue = file.Float(0);
    file.NextLine();
    const int32_t count = file.Count(0, 5);
    for (int32_t i = 0; i < count; ++i)
    {
        file.NextLine();
        const std::string cloudName = file.Name(0);
        file.NextLine();
        const plat::Vector3 offset = file.Vector();
        file.NextLine();
        const float scale = file.Float(0);
        file.NextLine();
        const float angle = file.Float(0);
        file.NextLine();
        Entry entry{std::make_unique<CPCloud>(), file.Float(0)};
        entry.cloud->Load(cloudName, scale, angle);
        entry.cloud->worldPosition = offset + position;
        entry.cloud->offset = offset;
        // A borrowed pointer. The cloud lives on the heap, so the pointer stays good when the
        // clouds vector grows and moves its entries.
        cloudList.push_back(entry.cloud.get());
        clouds.push_back(std::move(entry));
    }
}

void CPCloudGroup::SetVisible(bool show, bool instant)
{
    visible = show;
    hidden = !show;
    for (const Entry& entry : clouds)
    {
        CPCloud& cloud = *entry.cloud;
        cloud.fadingOut = !show;
        cloud.fadingIn = show;
        // Otherwise opacity and fadeValue keep their present values and just the flags and change
        // marks are set.
        if (instant)
        {
            cloud.opacity = show ? 255.0f : 0.0f;
            cloud.fadeValue = show ? 0.0f : 255.0f;
        }
        cloud.changed = true;
        cloud.secondChanged = true;
    }
}

void CPCloudGroup::PlaceClouds()
{
    // Offsets stay relative to the group, so repeated calls do not add up.
    for (const Entry& entry : clouds)
        entry.cloud->worldPosition = entry.cloud->offset + position;
}
