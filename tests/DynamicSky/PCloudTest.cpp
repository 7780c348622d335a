/*
 * Loads clouds and cloud groups from small text files and compares the resulting fields with
 * values worked out by hand. Each test writes its files through WriteCloud and then loads them by
 * bare name. The label at the start of a line differs between these files ("centre" or "c")
 * without changing the result; the order of the lines is what counts. Bad counts, bad indices and
 * missing files must leave a usable, possibly empty object.
 */
#include "SkyFixture.h"

#include "DynamicSky/PCloud.h"
#include "DynamicSky/PCloudGroup.h"

#include <cmath>

namespace
{

// One shape point at the origin and one puff at (1, 0, 0) with sizes 3 and 4.
const char* const kOnePuff = R"(points 1
p 0 0 0
puffs 1
centre 1 0 0
index 4 5
value 0.25
shape 0
size 3 4
t1 1
t2 2
t3 3
t4 4
t5 5
t6 6
t7 7
t8 8
)";

class CloudTest : public SkyTest
{
  protected:
    void WriteCloud(const std::string& name, const std::string& text)
    {
        Write("Data/Clouds/" + name, text);
    }
};

// Turning by sine and cosine leaves tiny remainders where 0 is expected, so exact comparison would
// fail.
void ExpectNear(const plat::Vector3& actual, const plat::Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST_F(CloudTest, PuffsAreScaledTurnedAndMeasured)
{
    WriteCloud("one.cld", kOnePuff);
    CPCloud cloud;
    // Scale 2 doubles the centre (1 to 2) and both sizes (3 to 6, 4 to 8); the direction keeps
    // length 1.
    cloud.Load("one.cld", 2.0f, 0.0f);
    ASSERT_EQ(cloud.puffs.size(), 1u);
    const CPPuff& puff = cloud.puffs[0];
    ExpectNear(puff.centre, {2, 0, 0});
    ExpectNear(puff.direction, {1, 0, 0});
    EXPECT_FLOAT_EQ(puff.size1, 6.0f);
    EXPECT_FLOAT_EQ(puff.size2, 8.0f);
    EXPECT_EQ(puff.firstIndex, 4);
    EXPECT_EQ(puff.secondIndex, 5);
    EXPECT_FLOAT_EQ(puff.value, 0.25f);
    EXPECT_EQ(puff.cloud, &cloud);
    // Reach 10: x from -8 to 12, y and z from -10 to 10.
    EXPECT_FLOAT_EQ(cloud.halfHeight, 5.0f);
    // The reach is the length of the two scaled sizes, the root of 36 + 64, which is 10; with the
    // centre at x = 2 that gives 12.
    EXPECT_FLOAT_EQ(cloud.radius, 12.0f);
    EXPECT_FLOAT_EQ(cloud.scale, 2.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(cloud.trailing[i], static_cast<float>(i + 1));

    CPCloud turned;
    // A quarter turn about z carries +x onto +y, for the centre and the direction alike.
    turned.Load("one.cld", 2.0f, 1.5707964f);
    ExpectNear(turned.puffs[0].centre, {0, 2, 0});
    ExpectNear(turned.puffs[0].direction, {0, 1, 0});
}

TEST_F(CloudTest, ExtentsAlwaysTakeInTheOrigin)
{
    WriteCloud("far.cld", "points 1\np 0 0 0\npuffs 1\nc 100 0 50\ni 0 0\nv 0\ns 0\nz 1 0\n");
    CPCloud cloud;
    cloud.Load("far.cld", 1.0f, 0.0f);
    // Sizes 1 and 0 give a reach of 1, so z tops out at 51 and half of the span from 0 is 25.5.
    // Measured from the puff alone, z would span only 49 to 51.
    EXPECT_FLOAT_EQ(cloud.halfHeight, 25.5f);
    EXPECT_FLOAT_EQ(cloud.radius, 101.0f);
}

TEST_F(CloudTest, EmptyNegativeAndBadCounts)
{
    struct Case
    {
        const char* name;
        const char* text;
        size_t puffs;
        float firstTrailing;
    };
    const Case cases[] = {
        // No puffs: still the eight trailing values.
        {"none", "points 1\np 0 0 0\npuffs 0\nt 9\n", 0, 9.0f},
        // Counts below 0 skip their sections: the next line is the following count.
        {"negative", "points -3\npuffs -1\nt 7\n", 0, 7.0f},
        // A shape point index outside the shape refuses its puff.
        {"badindex",
         "points 1\np 0 0 0\npuffs 2\nc 1 0 0\ni 0 0\nv 0\ns 1\nz 1 1\n"
         "c 0 1 0\ni 0 0\nv 0\ns -1\nz 1 1\nt 3\n",
         0, 3.0f},
        // A count far beyond the file ends with the file.
        {"huge", "points 2000000000\npuffs 2000000000\n", 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        WriteCloud(c.name, c.text);
        CPCloud cloud;
        cloud.Load(c.name, 1.0f, 0.0f);
        EXPECT_EQ(cloud.puffs.size(), c.puffs) << c.name;
        EXPECT_FLOAT_EQ(cloud.halfHeight, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(cloud.radius, 0.0f) << c.name;
        // The first trailing value shows where reading stood after the puffs: 3 in "badindex"
        // means that the lines of both refused puffs were still consumed.
        EXPECT_FLOAT_EQ(cloud.trailing[0], c.firstTrailing) << c.name;
    }

    CPCloud missing;
    missing.Load("missing.cld", 3.0f, 1.0f);
    EXPECT_TRUE(missing.puffs.empty());
    // The scale comes from the call, so it is set even though no file was read.
    EXPECT_FLOAT_EQ(missing.scale, 3.0f);
    EXPECT_FLOAT_EQ(missing.trailing[2], 128.0f);
    EXPECT_FLOAT_EQ(missing.fadeValue, 255.0f);
}

TEST_F(CloudTest, GroupPlacesItsCloudsAroundItsPosition)
{
    WriteCloud("one.cld", kOnePuff);
    WriteCloud("group.grp", R"(position 10 20 30
first 1.5
second 7
vector 1 2 3
third 2.5
clouds 2
name one.cld
offset 1 2 3
scale 2
angle 0
value 0.5
name missing.cld
offset -1 0 0
scale 1
angle 0
value 0.75
)");
    CPCloudGroup group;
    group.Load("group.grp");
    EXPECT_EQ(group.position, (plat::Vector3{10, 20, 30}));
    EXPECT_FLOAT_EQ(group.firstValue, 1.5f);
    EXPECT_EQ(group.secondValue, 7);
    EXPECT_EQ(group.vectorValue, (plat::Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(group.thirdValue, 2.5f);
    ASSERT_EQ(group.clouds.size(), 2u);
    // The list holds plain pointers to the clouds owned by the entries of group.clouds, in the
    // same order.
    EXPECT_EQ(group.cloudList,
              (std::vector<CPCloud*>{group.clouds[0].cloud.get(), group.clouds[1].cloud.get()}));
    const CPCloud& first = *group.clouds[0].cloud;
    // Group position plus offset: (10, 20, 30) + (1, 2, 3).
    EXPECT_EQ(first.worldPosition, (plat::Vector3{11, 22, 33}));
    EXPECT_EQ(first.offset, (plat::Vector3{1, 2, 3}));
    EXPECT_EQ(first.puffs.size(), 1u);
    EXPECT_FLOAT_EQ(group.clouds[0].value, 0.5f);
    // An unreadable cloud file leaves an empty cloud that the group still holds.
    EXPECT_TRUE(group.clouds[1].cloud->puffs.empty());
    EXPECT_EQ(group.clouds[1].cloud->worldPosition, (plat::Vector3{9, 20, 30}));

    CPCloudGroup none;
    none.Load("missing.grp");
    EXPECT_TRUE(none.clouds.empty());
    // The count promises far more clouds than the file holds; none may be made from lines that are
    // not there.
    WriteCloud("huge.grp", "p 0 0 0\nf 0\ns 0\nv 0 0 0\nt 0\nclouds 99999999\n");
    CPCloudGroup huge;
    huge.Load("huge.grp");
    EXPECT_TRUE(huge.clouds.empty());
}

TEST_F(CloudTest, SetVisibleFadesOrSetsTheClouds)
{
    WriteCloud("one.cld", kOnePuff);
    WriteCloud("g.grp",
               "p 0 0 0\nf 0\ns 0\nv 0 0 0\nt 0\nc 1\nn one.cld\no 0 0 0\ns 1\na 0\nv 0\n");
    struct Case
    {
        bool show;
        bool instant;
        float opacity;
        float fadeValue;
    };
    // Only showing at once gives full opacity, with nothing left to fade; the other three rows
    // start from opacity 0 and fade value 255.
    const Case cases[] = {
        {true, false, 0.0f, 255.0f},
        {true, true, 255.0f, 0.0f},
        {false, false, 0.0f, 255.0f},
        {false, true, 0.0f, 255.0f},
    };
    for (const Case& c : cases)
    {
        // A new group for each row keeps the flags of the previous row out of the result.
        CPCloudGroup group;
        group.Load("g.grp");
        group.SetVisible(c.show, c.instant);
        const CPCloud& cloud = *group.clouds[0].cloud;
        EXPECT_EQ(group.visible, c.show);
        EXPECT_EQ(group.hidden, !c.show);
        EXPECT_EQ(cloud.fadingIn, c.show);
        EXPECT_EQ(cloud.fadingOut, !c.show);
        EXPECT_FLOAT_EQ(cloud.opacity, c.opacity);
        EXPECT_FLOAT_EQ(cloud.fadeValue, c.fadeValue);
        EXPECT_TRUE(cloud.changed);
        EXPECT_TRUE(cloud.secondChanged);
    }

    // The group's own flags must change even when it has no cloud to pass them on to.
    CPCloudGroup empty;
    empty.SetVisible(true, true);
    EXPECT_TRUE(empty.visible);
    EXPECT_FALSE(empty.hidden);
}
