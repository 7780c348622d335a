/*
 * Runs a sky from a skyscape file: Load reads the header, keyframes, layers, cloud groups and
 * weather in file order, as the header's counts govern the reading of the rest. ApplyKeyframe
 * turns a pair of neighbouring keyframes into current values and per-second rates. Update moves
 * those values on, blends them toward grey in overcast weather, then colours and draws the dome
 * and its layers. It ends by testing whether the keyframe or the weather is due to change. The day
 * cycle and the weather keep separate clocks, and shownGroups borrows pointers from the groups
 * map.
 */
#include "DynamicSky/PSky.h"

#include "DynamicSky/PSkyTextReader.h"
#include "DynamicSky/PVertexDrawer.h"
#include "core/PGeometryUtil.h"
#include "game/PLevel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float kSkyDegrees = 0.017453292f;
constexpr float kSkyFullTurn = 6.2831855f;
constexpr float kSkyHalfPi = 1.5707964f;
constexpr float kSkyByteScale = 0.003921568859f; // 1 / 255
// Duration, dome alpha, angle and overcast channel make 4, the five colours 9, the three extras 12
// and the bright flag 13.
constexpr int32_t kKeyframeFixedLines = 13;      // every keyframe line but the rings and layers
constexpr int32_t kLinesPerLayerInKeyframe = 4;
// Axis, half size, distance, angle offset and texture count. The texture names that follow are not
// counted.
constexpr int32_t kLayerFixedLines = 5;

// Limits to 0..255; a value that is not a number (from a file's huge values) becomes 0.
float LimitChannel(float v)
{
    return v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
}

plat::Vector3 ClampColour(const plat::Vector3& c)
{
    return {LimitChannel(c.x), LimitChannel(c.y), LimitChannel(c.z)};
}

// b = 0 gives x and b = 1 gives y.
plat::Vector3 LerpColour(const plat::Vector3& x, const plat::Vector3& y, float b)
{
    return x + (y - x) * b;
}

// The overcast grey of a colour: its chosen channel v as (v - 20, v - 20, v), never below 0.
plat::Vector3 OvercastGrey(const plat::Vector3& c, int32_t channel)
{
    const float v = channel == 0 ? c.x : channel == 1 ? c.y : c.z;
    // A channel of 100 gives (80, 80, 100); one of 10 gives (0, 0, 10).
    const float g = v > 20.0f ? v - 20.0f : 0.0f;
    return {g, g, v};
}

// Channels must already lie in 0..255: they are added in without a mask, so a larger one would
// spill into its neighbour. Fractions are cut off: alpha 0x80 with (255, 128.9, 0) packs to
// 0x80FF8000.
uint32_t PackArgb(uint32_t alpha, const plat::Vector3& c)
{
    return (alpha << 24) + (static_cast<uint32_t>(c.x) << 16) + (static_cast<uint32_t>(c.y) << 8) +
           static_cast<uint32_t>(c.z);
}

// From 100 to 160 over 30 seconds is 2 per second. A duration of zero or less gives a rate of 0,
// so the value holds and nothing is divided by zero.
float RatePerSecond(float from, float to, float duration)
{
    return duration > 0.0f ? (to - from) / duration : 0.0f;
}

plat::Vector3 RatePerSecond(const plat::Vector3& from, const plat::Vector3& to, float duration)
{
    return {RatePerSecond(from.x, to.x, duration), RatePerSecond(from.y, to.y, duration),
            RatePerSecond(from.z, to.z, duration)};
}

// Colour channel of the sun light: 0..1 to a byte, then to the light's 1/256 steps.
float LightChannel(float x)
{
    // An input of 0.5 becomes byte 128 and then 0.5 exactly; 1.0 becomes 255 / 256, just under
    // full.
    const float byte = x >= 1.0f ? 255.0f : x <= 0.0f ? 0.0f : std::trunc(x * 255.0f + 0.5f);
    return byte * 0.00390625f;
}

// The five colours that are limited to 0..255 and greyed by an overcast.
plat::Vector3* LimitedColours(CPSkyKeyframe& k, int32_t i)
{
    // The fixed order lets one index pick the same colour in the current, target, rate and
    // overcast keyframes. The index must be 0 to 4, and the pointer is good as long as k is.
    plat::Vector3* colours[] = {&k.sun, &k.ambient, &k.third, &k.fourth, &k.fog};
    return colours[i];
}
constexpr int32_t kLimitedColours = 5;

void SetSkyAmbient(CPRender& render, const plat::Vector3& c)
{
    render.SetAmbient(PackArgb(0xFF, c), c.x * kSkyByteScale, c.y * kSkyByteScale,
                      c.z * kSkyByteScale);
}

void SetSkyFogColor(CPRender& render, const plat::Vector3& c)
{
    render.fogColour = PackArgb(0xFF, c);
    if (plat::Device* device = render.GetDevice())
        device->SetRenderState(plat::RenderState::FogColor, render.fogColour);
}

void ClearZBuffer()
{
    // Depth 1.0 is the far end, so whatever is drawn afterwards covers the sky.
    if (plat::Device* device = GetVertexDrawer().GetDevice())
        device->Clear(plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
}
} // namespace

CPSky::CPSky()
{
    // Set once here, because SetSunLight fills in just the direction and the colours.
    sunLight.type = plat::LightType::Directional;
}

CPSky::~CPSky() = default;

std::unique_ptr<IPSky> CPSky::Create()
{
    return std::make_unique<CPSky>();
}

// Reads the fixed first part of the file, one value or vector to a line, so the order of the reads
// is the file format. The counts and names needed by later parts go back through the reference
// parameters.
void CPSky::ReadHeader(CPSkyTextReader& file, int32_t& layerCount, int32_t& groupCount,
                       std::string layerEffects[2], std::string& weatherFile)
{
    file.NextLine();
    day.timeSpeed = file.Float(0);
    file.NextLine();
    // Kept until the end of the header, since it can be checked against the keyframes once they
    // have been sized.
    const int32_t start = file.Int(0);
    file.NextLine();
    const float radius = file.Float(0);
    file.NextLine();
    const float height = file.Float(0);
    file.NextLine();
    const int32_t segments = file.Int(0);
    file.NextLine();
    // Has to come before the ring step below, which uses the segment count as BuildDome has cut
    // it.
    BuildDome(radius, segments, file.Vector(), height);
    file.NextLine();
    LoadTexture(file.Name(0));
    file.NextLine();
    LoadEffect(file.Name(0));

    file.NextLine();
    dome.ringCount = file.Count(0, 1);
    // A single ring has no step between rings: the dome keeps its colours.
    const int64_t ringSteps = int64_t{4} * dome.ringCount - 4;
    // Spreads the quarter circle of rows over the steps between rings. With 200 segments and 6
    // rings, ringSteps is 20 and each step gets 10 rows, so 5 steps cover 50 rows and the one left
    // over is added in ColourDome.
    dome.rowsPerRingStep =
        ringSteps > 0 && dome.segments > 0 ? static_cast<int32_t>(dome.segments / ringSteps) : 0;
    file.NextLine();
    const int32_t keyframeCount = file.Count(0, 1);
    file.NextLine();
    layerCount = file.Count(0, kLinesPerLayerInKeyframe);
    file.NextLine();
    layerEffects[0] = file.Name(0);
    file.NextLine();
    layerEffects[1] = file.Name(0);
    file.NextLine();
    groupCount = file.Count(0, 1);
    file.NextLine();
    weatherFile = file.Name(0);

    // Cut to what the bytes after the header could hold.
    const int64_t keyframeLines = int64_t{kKeyframeFixedLines} + dome.ringCount +
                                  int64_t{kLinesPerLayerInKeyframe} * layerCount;
    day.keyframes.resize(static_cast<size_t>(file.Bound(keyframeCount, keyframeLines)));
    // A start index outside the keyframes that were kept falls back to the first.
    day.keyframe = start >= 0 && start < static_cast<int32_t>(day.keyframes.size()) ? start : 0;
}

// Needs the header read first: the ring count and layer count say how many lines this keyframe
// takes, and all keyframes get the same number of rings. Angles are turned into radians here.
void CPSky::ReadKeyframe(CPSkyTextReader& file, CPSkyKeyframe& k, int32_t layerCount)
{
    file.NextLine();
    k.duration = file.Float(0);
    file.NextLine();
    k.domeAlpha = file.Float(0);
    file.NextLine();
    k.angle = file.Float(0) * kSkyDegrees;
    file.NextLine();
    // 1 to 3 in the file; anything else takes the nearest channel.
    k.overcastChannel = std::clamp(file.Int(0), 1, 3) - 1;
    k.rings.resize(static_cast<size_t>(dome.ringCount));
    for (plat::Vector3& ring : k.rings)
    {
        file.NextLine();
        ring = file.Vector();
    }
    for (plat::Vector3* colour : {&k.sun, &k.ambient, &k.third, &k.fourth, &k.fog})
    {
        file.NextLine();
        *colour = file.Vector();
    }
    for (float& extra : k.extra)
    {
        file.NextLine();
        extra = file.Float(0);
    }
    file.NextLine();
    k.bright = file.Int(0);
    // Doubling can carry a colour past 255. The stored keyframe keeps that value, and
    // ApplyKeyframe limits its own copies.
    if (k.bright != 0)
    {
        k.sun = k.sun * 2.0f;
        k.ambient = k.ambient * 2.0f;
    }
    // The four lists grow together, so entry j of each belongs to layer j.
    for (int32_t j = 0; j < layerCount; ++j)
    {
        file.NextLine();
        k.layerAngles.push_back(file.Float(0) * kSkyDegrees);
        file.NextLine();
        k.layerEffects.push_back(file.Int(0));
        file.NextLine();
        k.layerScales.push_back(file.Float(0));
        file.NextLine();
        k.layerTextureSteps.push_back(file.Int(0));
    }
}

void CPSky::ReadLayer(CPSkyTextReader& file, const std::string layerEffects[2])
{
    auto layer = std::make_unique<CPSkyLayer>();
    layer->SetEffectNames(layerEffects[0], layerEffects[1]);
    file.NextLine();
    layer->axis = plat::Vec3Normalize(file.Vector());
    // The turn that carries z onto the orbit axis.
    const plat::Vector3 z{0.0f, 0.0f, 1.0f};
    // The cross product is the line to turn about and the dot product gives the angle. For axis
    // (1, 0, 0) that is 90 degrees about (0, 1, 0). Rounding can put the dot product of two unit
    // vectors just past 1, outside the range of a plain arc cosine.
    layer->baseOrientation = plat::MatrixRotationAxis(plat::Vec3Cross(z, layer->axis),
                                                      ClampedAcos(plat::Vec3Dot(z, layer->axis)));
    file.NextLine();
    const float halfSize = file.Float(0);
    file.NextLine();
    layer->distance = file.Float(0);
    file.NextLine();
    layer->angleOffset = file.Float(0) * kSkyDegrees;
    file.NextLine();
    const int32_t textures = file.Count(0, 1);
    for (int32_t t = 0; t < textures; ++t)
    {
        file.NextLine();
        layer->AddTextureName(file.Name(0));
    }
    layer->Build(halfSize);
    // File order matters: layer j is paired with entry j of the keyframe's layer lists, and
    // DrawLayers takes layer 0 as the sun.
    layers.push_back(std::move(layer));
}

void CPSky::Load(const std::string& fileName)
{
    IPSky::Load(fileName);
    CPSkyTextReader file("Data\\Clouds\\" + fileName);
    if (file.IsLoaded())
    {
        int32_t layerCount = 0, groupCount = 0;
        std::string layerEffects[2], weatherFile;
        ReadHeader(file, layerCount, groupCount, layerEffects, weatherFile);
        for (CPSkyKeyframe& keyframe : day.keyframes)
            ReadKeyframe(file, keyframe, layerCount);
        // Every layer owns a pair of buffers: only as many as the rest of the file describes.
        const int32_t layersDescribed = file.Bound(layerCount, kLayerFixedLines);
        for (int32_t j = 0; j < layersDescribed; ++j)
            ReadLayer(file, layerEffects);
        const int32_t groupsNamed = file.Bound(groupCount, 1);
        for (int32_t g = 0; g < groupsNamed; ++g)
        {
            file.NextLine();
            auto group = std::make_unique<CPCloudGroup>();
            group->Load(file.Name(0));
            // The map owns the group under its file name; a name that comes up again replaces the
            // earlier group.
            groups[file.Name(0)] = std::move(group);
        }
        // Comes after the groups, because StartFirstWeather looks its group up by name.
        weatherList.Load(weatherFile);
        if (!weatherList.records.empty())
            StartFirstWeather();
        if (!day.keyframes.empty())
        {
            day.rate = day.keyframes.front();
            ApplyKeyframe();
        }
    }
    // Outside the test above, so it runs even when the skyscape file cannot be read.
    LoadSecondEffect("data/effects/skyscape_light.fx");
}

// Needs at least one weather record. Unlike ApplyWeather there is no earlier group to fade out, so
// the list of shown groups simply starts afresh.
void CPSky::StartFirstWeather()
{
    weather.index = 0;
    weather.current = weatherList.records.front();
    weather.clock = 0.0f;
    weather.blend = 0.0f;
    weather.fadingIn = true;
    shownGroups.clear();
    if (CPCloudGroup* group = FindGroup(weather.current.groupName))
    {
        // Shown as every later weather's group is, so its clouds do not stay at nothing.
        group->PlaceClouds();
        group->SetVisible(true, true);
        shownGroups.push_back(group);
    }
    weather.nextChange = CPWeatherList::NextChangeTime(weather.current);
}

// Returns a borrowed pointer, or null when no group has the name; callers must test it.
CPCloudGroup* CPSky::FindGroup(const std::string& name) const
{
    const auto found = groups.find(name);
    return found == groups.end() ? nullptr : found->second.get();
}

// Makes a half dome as a grid of n / 4 + 1 rows with n + 1 vertices each. The last vertex of a row
// repeats the place of the first with its own texture coordinate, so the texture closes without a
// seam of squeezed texels.
void CPSky::BuildDome(float radius, int32_t segments, const plat::Vector3& centre,
                      float heightFactor)
{
    const int32_t n = std::min(segments, kMaxSegments);
    dome.radius = radius;
    dome.segments = n;
    dome.heightFactor = heightFactor;
    dome.centre = centre;
    // The sizes are stored all the same, but no vertices are made, and the division by n below is
    // avoided.
    if (n <= 0)
        return;

    const float step = (360.0f / static_cast<float>(n)) * kSkyDegrees;
    const int32_t rows = n / 4 + 1;
    std::vector<CPVertex> vertices;
    vertices.reserve(static_cast<size_t>(rows * (n + 1)));
    for (int32_t i = 0; i < rows; ++i)
    {
        // The angle from the vertical: row 0 is the rim at 90 degrees and later rows climb. With n
        // = 8 the step is 45 degrees and the rows lie at 90, 45 and 0, the last one at the top.
        const float a = kSkyHalfPi - static_cast<float>(i) * step;
        for (int32_t j = 0; j <= n; ++j)
        {
            const float theta = static_cast<float>(j) * step;
            CPVertex v;
            v.position = {std::cos(theta) * radius * std::sin(a) + centre.x,
                          std::sin(theta) * radius * std::sin(a) + centre.y,
                          std::cos(a) * heightFactor * radius + centre.z};
            // Points inward, toward the origin of the coordinates and not toward the dome's
            // centre. ColourDome relies on the inward direction to find the side where the sun
            // stands.
            v.normal = plat::Vec3Normalize(-v.position);
            v.diffuse = 0x80FFFFFFu;
            // The texture goes round twice. Upward it stops short of 1.5, as i stays below rows: 3
            // rows get 0, 0.5 and 1.0.
            v.uv0 = {2.0f * static_cast<float>(j) / static_cast<float>(n),
                     1.5f * static_cast<float>(i) / static_cast<float>(rows)};
            vertices.push_back(v);
        }
    }
    std::vector<uint16_t> triangles;
    triangles.reserve(static_cast<size_t>(6 * (n / 4) * n));
    for (int32_t i = 0; i < n / 4; ++i)
        for (int32_t j = 0; j < n; ++j)
        {
            // The quad's first corner; adding w goes to the same column one row up. With n = 8, i
            // = 1 and j = 2, b is 11 and w is 9, giving triangles 11, 20, 21 and 11, 21, 12. At
            // 200 segments the highest index is 51 * 201 - 1 = 10250, which fits 16 bits.
            const auto b = static_cast<uint16_t>(i * (n + 1) + j);
            const auto w = static_cast<uint16_t>(n + 1);
            triangles.insert(triangles.end(),
                             {b, static_cast<uint16_t>(b + w), static_cast<uint16_t>(b + w + 1), b,
                              static_cast<uint16_t>(b + w + 1), static_cast<uint16_t>(b + 1)});
        }
    Upload(std::move(vertices), std::move(triangles), false);
}

// Starts from the keyframe's stored values instead of the values reached so far, so small errors
// from the frame steps do not pile up from one keyframe to the next.
void CPSky::ApplyKeyframe()
{
    const auto count = static_cast<int32_t>(day.keyframes.size());
    if (count == 0)
        return;
    const int32_t k = day.keyframe;
    // The last keyframe leads back to the first. A lone keyframe is its own target, so its colours
    // stand still.
    const int32_t next = k + 1 <= count - 1 ? k + 1 : 0;
    const CPSkyKeyframe& from = day.keyframes[static_cast<size_t>(k)];
    const CPSkyKeyframe& to = day.keyframes[static_cast<size_t>(next)];
    const float d = from.duration;

    day.current = from;
    CPSkyKeyframe target = to;
    // A bright keyframe's doubled colours start at the limit, and the rates run from there,
    // so the colours move on from the limit without a jump.
    for (int32_t c = 0; c < kLimitedColours; ++c)
    {
        *LimitedColours(day.current, c) = ClampColour(*LimitedColours(day.current, c));
        *LimitedColours(target, c) = ClampColour(*LimitedColours(target, c));
    }
    // Gives the greys the same number of rings as the current values, which StepColours and
    // ColourDome index without a check.
    day.overcast = day.current;

    CPSkyKeyframe& rate = day.rate;
    rate.rings.resize(from.rings.size());
    for (size_t r = 0; r < from.rings.size() && r < to.rings.size(); ++r)
        rate.rings[r] = RatePerSecond(from.rings[r], to.rings[r], d);
    rate.domeAlpha = RatePerSecond(from.domeAlpha, to.domeAlpha, d);
    rate.angle = RatePerSecond(from.angle, to.angle, d);
    for (size_t e = 0; e < 3; ++e)
        rate.extra[e] = RatePerSecond(from.extra[e], to.extra[e], d);
    for (int32_t c = 0; c < kLimitedColours; ++c)
        *LimitedColours(rate, c) =
            RatePerSecond(*LimitedColours(day.current, c), *LimitedColours(target, c), d);

    // Fewer layers may have been read than the keyframes describe, so the loop keeps to indices
    // that both have.
    const size_t layerCount = std::min(layers.size(), from.layerAngles.size());
    rate.layerAngles.resize(from.layerAngles.size());
    rate.layerScales.resize(from.layerScales.size());
    for (size_t j = 0; j < layerCount; ++j)
    {
        rate.layerScales[j] = RatePerSecond(from.layerScales[j], to.layerScales[j], d);
        // The step into keyframe 0 goes on the same way round.
        const float start =
            k == count - 1 ? from.layerAngles[j] - kSkyFullTurn : from.layerAngles[j];
        rate.layerAngles[j] = RatePerSecond(start, to.layerAngles[j], d);
        layers[j]->SetEffect(day.current.layerEffects[j]);
        // Happens once at the start of the keyframe; other step values leave the texture alone.
        if (day.current.layerTextureSteps[j] == 1)
            layers[j]->NextTexture();
    }
}

// Expects weather.current to be the new record already. Afterwards shownGroups holds at most two
// groups, the outgoing one first and the incoming one last, which is why the last entry is taken
// as the previous group next time.
void CPSky::ApplyWeather()
{
    weather.blend = 0.0f;
    weather.fadingIn = true;
    // The group shown last gives way to the new weather's group.
    CPCloudGroup* previous = shownGroups.empty() ? nullptr : shownGroups.back();
    CPCloudGroup* next = FindGroup(weather.current.groupName);
    shownGroups.clear();
    if (previous)
        shownGroups.push_back(previous);
    // The same group carries on without being hidden and shown again; this also covers having no
    // group on either side.
    if (next == previous)
        return;
    // The old group is left to fade while the new one below is put at full at once.
    if (previous)
        previous->SetVisible(false, false);
    if (next)
    {
        next->PlaceClouds();
        next->SetVisible(true, true);
        shownGroups.push_back(next);
    }
}

float CPSky::BlendFactor() const
{
    const float fade = weather.current.fadeTime;
    // Without a fade time the weather holds fully at once.
    if (!(fade > 0.0f))
        return 1.0f;
    // 2 seconds into a fade time of 8 gives 0.25.
    const float b = weather.blend / fade;
    return b > 0.0f ? (b < 1.0f ? b : 1.0f) : 0.0f;
}

// Moves the current values by one frame and, in overcast weather, takes the greys from the values
// just moved. In other weather the greys are left as they were, and the blends that read them are
// skipped.
void CPSky::StepColours(float dt)
{
    CPSkyKeyframe& current = day.current;
    const bool overcast = weather.current.overcast != 0;
    const int32_t channel = current.overcastChannel;
    for (size_t r = 0; r < current.rings.size(); ++r)
    {
        // Not limited here; ColourDome limits the colours it makes from the rings.
        current.rings[r] += day.rate.rings[r] * dt;
        if (overcast)
            day.overcast.rings[r] = OvercastGrey(current.rings[r], channel);
    }
    for (int32_t c = 0; c < kLimitedColours; ++c)
    {
        plat::Vector3& colour = *LimitedColours(current, c);
        colour = ClampColour(colour + *LimitedColours(day.rate, c) * dt);
        if (overcast)
            *LimitedColours(day.overcast, c) = OvercastGrey(colour, channel);
    }
    current.domeAlpha = LimitChannel(current.domeAlpha + day.rate.domeAlpha * dt);
    current.angle += day.rate.angle * dt;
    for (size_t e = 0; e < 3; ++e)
        current.extra[e] += day.rate.extra[e] * dt;
}

// Writes a colour into each dome vertex, row by row from the rim up, running evenly from one ring
// colour to the next. The order of the vertices must match the one made in BuildDome.
void CPSky::ColourDome(bool overcast, float b)
{
    const int32_t ringCount = static_cast<int32_t>(day.current.rings.size());
    const int32_t k = dome.rowsPerRingStep;
    // Without two rings and at least one row between them there is nothing to blend, and the
    // vertices keep their colours.
    if (ringCount < 2 || k < 1 || source.empty())
        return;
    // A copy, so the overcast blend does not find its way back into the values that StepColours
    // moves on.
    std::vector<plat::Vector3> ring = day.current.rings;
    if (overcast)
        for (size_t r = 0; r < ring.size(); ++r)
            ring[r] = LerpColour(ring[r], day.overcast.rings[r], b);

    // The published position is the one of the previous frame: no glow before the first.
    const plat::Vector3 sun = plat::Vec3Normalize({SunPosition[0], SunPosition[1], SunPosition[2]});
    const auto alpha = static_cast<uint32_t>(LimitChannel(day.current.domeAlpha));
    const size_t rowLength = static_cast<size_t>(dome.segments) + 1;
    size_t vertex = 0;
    for (int32_t i = 0; i + 1 < ringCount; ++i)
    {
        plat::Vector3 c = ring[static_cast<size_t>(i)];
        const plat::Vector3 span = ring[static_cast<size_t>(i) + 1] - c;
        const auto steps = static_cast<float>(k);
        const plat::Vector3 delta{span.x / steps, span.y / steps, span.z / steps};
        // The last span takes one row more, for the top of the dome: 6 rings at 10 rows a step
        // give 4 * 10 + 11 = 51 rows, as many as 200 segments have.
        const int32_t rows = i + 2 == ringCount ? k + 1 : k;
        for (int32_t row = 0; row < rows && vertex + rowLength <= source.size(); ++row)
        {
            // The step is added before the colour is used, so from 0 to 100 in 10 rows the rows
            // get 10, 20 and so on up to 100. The extra top row goes one step further, which is
            // why the limit is needed.
            c = ClampColour(c + delta);
            for (size_t j = 0; j < rowLength; ++j, ++vertex)
            {
                // Normals point inward, so the product is negative on the sun's side. At -0.5 the
                // glow adds 28 to each channel, and at -1 the full 56.
                const float facing = plat::Vec3Dot(sun, source[vertex].normal);
                const float glow = facing < 0.0f ? -56.0f * facing : 0.0f;
                const plat::Vector3 lit{std::min(255.0f, c.x + glow), std::min(255.0f, c.y + glow),
                                        std::min(255.0f, c.z + glow)};
                source[vertex].diffuse = PackArgb(alpha, lit);
            }
        }
    }
}

// Takes the direction in which the light travels and a colour in 0..1. The record must be filled
// in before it is queued and the lights are applied.
void CPSky::SetSunLight(const plat::Vector3& direction, const plat::Vector3& colour)
{
    // The level's light record when a level runs; the sky's own otherwise.
    CPLevel* level = GetCurrentLevel();
    plat::Light& record = level ? level->sunLight : sunLight;
    record.direction = plat::Vec3Normalize(direction);
    const plat::Color light{LightChannel(colour.x), LightChannel(colour.y), LightChannel(colour.z),
                            0.0f};
    record.diffuse = light;
    record.specular = light;
    CPRender* render = GetRenderer();
    if (level)
        level->AddLightToRenderer();
    else if (render)
        render->AddLight(record);
    if (render)
        render->ApplyLights();
}

void CPSky::DrawLayers(float dt, bool overcast, float b)
{
    const size_t count = std::min(layers.size(), day.current.layerAngles.size());
    // Out of an overcast the layers are fully opaque again.
    const float dim = overcast ? b : 0.0f;
    for (size_t j = 0; j < count; ++j)
    {
        CPSkyLayer& layer = *layers[j];
        layer.orbitAngle = day.current.layerAngles[j];
        layer.scale = day.current.layerScales[j];
        // At a full overcast the first layer keeps an alpha of 55 and the others go to 0; at half
        // they get 155 and 127.
        layer.SetAlpha(
            static_cast<int32_t>(j == 0 ? 255.0f - dim * 200.0f : 255.0f - dim * 255.0f));
        if (j == 0)
        {
            const plat::Vector3 p = layer.position;
            // Published for ColourDome, which reads it in the next frame and normalizes it, so the
            // factor of 100 makes no difference there.
            SunPosition[0] = p.x * 100.0f;
            SunPosition[1] = p.y * 100.0f;
            SunPosition[2] = p.z * 100.0f;
            const plat::Vector3 sun =
                overcast ? LerpColour(day.current.sun, day.overcast.sun, b) : day.current.sun;
            // The light shines from the sun's position toward the origin, hence the minus sign.
            // The colour is brought from 0..255 to the 0..1 that SetSunLight expects.
            SetSunLight(-p, sun * kSkyByteScale);
        }
        layer.Update(dt);
    }
    // Without a sun the lights queued this frame are still applied, and the queue emptied.
    if (count == 0)
        if (CPRender* render = GetRenderer())
            render->ApplyLights();
}

void CPSky::ChangeKeyframe()
{
    // Starts again from zero; time spent past the end of the old keyframe is not carried over.
    day.timeInKeyframe = 0.0f;
    ++day.keyframe;
    if (day.keyframe > static_cast<int32_t>(day.keyframes.size()) - 1)
        day.keyframe = 0;
    ApplyKeyframe();
}

// Needs a non-empty weather list, which Update checks. The new record has to be copied into
// weather.current before ApplyWeather, which looks up its group there.
void CPSky::ChangeWeather()
{
    const int32_t next = weatherList.ChooseNext(weather.index);
    weather.index = next;
    weather.current = weatherList.records[static_cast<size_t>(next)];
    ApplyWeather();
    weather.clock = 0.0f;
    weather.nextChange = CPWeatherList::NextChangeTime(weather.current);
}

void CPSky::Update(float dt)
{
    // A sky without keyframes (its file unreadable or empty) is neither updated nor drawn.
    if (day.keyframes.empty())
        return;
    CPRender* render = GetRenderer();

    const float fade = weather.current.fadeTime;
    // Rises to the fade time while the weather takes hold, and falls back to 0 once fadingIn has
    // been cleared near its end.
    weather.blend =
        weather.fadingIn ? std::min(weather.blend + dt, fade) : std::max(weather.blend - dt, 0.0f);
    const bool overcast = weather.current.overcast != 0;
    StepColours(dt);
    const float b = BlendFactor();

    const plat::Vector3 fog =
        overcast ? LerpColour(day.current.fog, day.overcast.fog, b) : day.current.fog;
    if (render)
        SetSkyFogColor(*render, fog);

    CPSkyKeyframe& current = day.current;
    for (size_t j = 0; j < current.layerAngles.size() && j < day.rate.layerAngles.size(); ++j)
    {
        current.layerAngles[j] += dt * day.rate.layerAngles[j];
        current.layerScales[j] += dt * day.rate.layerScales[j];
    }
    ColourDome(overcast, b);

    day.timeInKeyframe += dt;
    // The weather clock runs timeSpeed times as fast as the keyframe time: at 4, a quarter of a
    // second counts as 1.
    weather.clock += dt * day.timeSpeed;

    const plat::Vector3 ambient =
        overcast ? LerpColour(current.ambient, day.overcast.ambient, b) : current.ambient;
    if (render)
        SetSkyAmbient(*render, ambient);

    SetUseSecondEffect(false);
    // Must follow ColourDome, which writes this frame's colours into source; the copy is then
    // uploaded and drawn.
    drawn = source;
    Upload();
    Draw(dt);

    // After the dome, so the layers come on top of it, and before the depth clear.
    DrawLayers(dt, overcast, b);
    ClearZBuffer();

    // Tested after drawing, so a new keyframe shows from the next frame on, and at most one is
    // passed per frame.
    if (day.timeInKeyframe > day.keyframes[static_cast<size_t>(day.keyframe)].duration)
        ChangeKeyframe();

    if (weatherList.records.empty())
        return;
    if (weather.clock > weather.nextChange)
        ChangeWeather();
    else if (weather.nextChange - weather.clock <= weather.current.fadeTime)
        weather.fadingIn = false;
}
