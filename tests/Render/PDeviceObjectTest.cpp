/*
 * Checks that device objects are listed in construction order, leave the list when destroyed, and
 * are told of a lost and a reset device in that order. Small recording objects append to a shared
 * event log, and a real effect created between two of them shows that the device cannot be reset
 * until the walk has reached it.
 */
#include "RenderFixture.h"

#include "Render/PDeviceObject.h"

#include <algorithm>
#include <vector>

namespace
{

// Must point to a vector before either callback runs, since both write through it unchecked.
std::vector<std::string>* walked = nullptr;

struct Named : IPDeviceObject
{
    explicit Named(std::string name) : name(std::move(name)) {}
    void OnLostDevice() override { walked->push_back("lost " + name); }
    void OnResetDevice() override { walked->push_back("reset " + name); }
    std::string name;
};

// The objects of this test, in list order.
std::vector<const IPDeviceObject*> Mine(const std::vector<const IPDeviceObject*>& candidates)
{
    // The list is global and may hold objects of other owners, so only the candidates are
    // compared.
    std::vector<const IPDeviceObject*> found;
    for (const IPDeviceObject* object : DeviceObjectList())
        if (std::find(candidates.begin(), candidates.end(), object) != candidates.end())
            found.push_back(object);
    return found;
}

} // namespace

TEST(IPDeviceObject, ListKeepsConstructionOrder)
{
    auto a = std::make_unique<Named>("a");
    auto b = std::make_unique<Named>("b");
    auto c = std::make_unique<Named>("c");
    const std::vector<const IPDeviceObject*> all = {a.get(), b.get(), c.get()};
    EXPECT_EQ(Mine(all), all);
    b.reset();
    EXPECT_EQ(Mine(all), (std::vector<const IPDeviceObject*>{a.get(), c.get()}));
    EXPECT_EQ(DeviceObjectList().back(), c.get());
}

TEST_F(RenderTest, DeviceResetWalksTheDeviceObjects)
{
    Write("Data/Effects/lit.fx", "float time; technique T { pass P {} }");
    std::vector<std::string> events;
    walked = &events;
    Named first("first");
    CPEffect* effect = effects->GetEffect("lit.fx").As<CPEffect>();
    Named last("last");

    device.MarkLost();
    EXPECT_EQ(device.Reset(), plat::kGfxInvalidCall); // the effect was not told
    LoseDeviceObjects();
    EXPECT_TRUE(effect->GetEffect()->IsLost());
    ASSERT_EQ(device.Reset(), plat::kOk);
    ResetDeviceObjects();
    EXPECT_FALSE(effect->GetEffect()->IsLost());
    EXPECT_EQ(effect->GetEffect()->GetResetCount(), 1u);

    const std::vector<std::string> expected = {"lost first", "lost last", "reset first",
                                               "reset last"};
    EXPECT_EQ(events, expected);
    // The log is a local of this test, so the global pointer must not outlive it.
    walked = nullptr;
}
