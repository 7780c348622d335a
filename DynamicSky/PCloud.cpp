/*
 * Builds one cloud from its text file. The shape points are read first, because each puff names
 * one of them to get its direction. The same scale and turn are applied to the points and to the
 * puff centres, so both share one frame. The reach of the accepted puffs then gives the cloud's
 * half height and radius.
 */
#include "DynamicSky/PCloud.h"

#include "DynamicSky/PSkyTextReader.h"
#include "platform/gfx/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace
{
// Grows the extents to take in c +- r on every axis.
void IncludeReach(plat::Vector3& low, plat::Vector3& high, const plat::Vector3& c, float r)
{
    low.x = std::min(low.x, c.x - r);
    low.y = std::min(low.y, c.y - r);
    low.z = std::min(low.z, c.z - r);
    high.x = std::max(high.x, c.x + r);
    high.y = std::max(high.y, c.y + r);
    high.z = std::max(high.z, c.z + r);
}

// The distance from zero to the farther end: extents of -3 and 5 give 5.
float HalfExtent(float low, float high)
{
    return std::max(std::fabs(low), std::fabs(high));
}
} // namespace

void CPCloud::Load(const std::string& name, float newScale, float newAngle)
{
    // Set before the file is opened, since place reads the scale through its capture. They stay
    // set when the file cannot be read.
    scale = newScale;
    angle = newAngle;
    const plat::Matrix turn = plat::MatrixRotationZ(newAngle);
    auto place = [&](const plat::Vector3& p) { return plat::Vec3TransformCoord(p * scale, turn); };

    CPSkyTextReader file("Data\\Clouds\\" + name);
    if (!file.IsLoaded())
        return;

    file.NextLine();
    std::vector<plat::Vector3> shape(static_cast<size_t>(file.Count(0, 1)));
    for (plat::Vector3& point : shape)
    {
        file.NextLine();
        point = place(file.Vector());
    }

    file.NextLine();
    const int32_t puffCount = file.Count(0, 5);
    // The extents start at the origin, so they always take it in.
    plat::Vector3 low, high;
    for (int32_t i = 0; i < puffCount; ++i)
    {
        CPPuff puff;
        file.NextLine();
        puff.centre = place(file.Vector());
        file.NextLine();
        puff.firstIndex = file.Int(0);
        puff.secondIndex = file.Int(1);
        file.NextLine();
        puff.value = file.Float(0);
        file.NextLine();
        const int32_t point = file.Int(0);
        file.NextLine();
        puff.size1 = scale * file.Float(0);
        puff.size2 = scale * file.Float(1);
        // Tested after all of the puff's lines are read, so a refused puff still leaves the reader
        // at the start of the next one.
        if (point < 0 || static_cast<size_t>(point) >= shape.size())
            continue;
        puff.direction = plat::Vec3Normalize(puff.centre - shape[static_cast<size_t>(point)]);
        puff.cloud = this;
        puffs.push_back(puff);
        // The two sizes are combined as the half sides of a rectangle: 3 and 4 reach 5 from the
        // centre.
        IncludeReach(low, high, puff.centre,
                     std::sqrt(puff.size1 * puff.size1 + puff.size2 * puff.size2));
    }

    const float hx = HalfExtent(low.x, high.x);
    const float hy = HalfExtent(low.y, high.y);
    const float hz = HalfExtent(low.z, high.z);
    halfHeight = hz * 0.5f;
    radius = std::max({hx, hy, hz});

    for (float& value : trailing)
    {
        file.NextLine();
        value = file.Float(0);
    }
}
