/*
 * Builds the text of a skyscape file and of single weather records from plain structs, so a test
 * changes just the values it cares about. Text writes a header, then the keyframes, the layers and
 * the groups. The header's counts of keyframes, layers and groups come from the vectors, while the
 * ring count is a field of its own.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

// Writes skyscape text for the sky's tests, section by section as the file lays it out.
struct SkyscapeKey
{
    float duration = 10.0f;
    float alpha = 255.0f;
    float angleDegrees = 0.0f;
    int channel = 3;
    // The header takes its ring count from SkyscapeText::rings, not from this vector, so a test
    // that wants them to agree sets both.
    std::vector<std::string> rings; // "r g b" each
    std::string sun = "100 100 100";
    std::string ambient = "10 20 30";
    std::string fog = "40 50 60";
    int bright = 0;
    // Per layer: "angle effect scale step", one line each value.
    std::vector<std::string> layers;
};

// The part of a layer that stays the same over time, written once after all keyframes. What
// changes from key to key is in SkyscapeKey::layers.
struct SkyscapeLayer
{
    std::string axis = "0 0 1";
    float halfSize = 5.0f;
    float distance = 100.0f;
    float offsetDegrees = 0.0f;
    std::vector<std::string> textures;
};

struct SkyscapeText
{
    float timeSpeed = 4.0f;
    int start = 0;
    int segments = 8;
    int rings = 2;
    std::string domeEffect = "fx/dome.fx";
    std::vector<SkyscapeKey> keys;
    std::vector<SkyscapeLayer> layers;
    std::vector<std::string> groups;
    std::string weather = "weather.txt";

    // Streams use their default format, so 4.0f comes out as "4" and 0.5f as "0.5".
    std::string Text() const
    {
        std::ostringstream out;
        out << "timespeed " << timeSpeed << "\nstart " << start << "\nradius 100\nheight 0.5\n"
            << "segments " << segments << "\ncentre 0 0 0\ndometexture tex/dome.tga\n"
            << "domeeffect " << domeEffect << "\nrings " << rings << "\nkeyframes " << keys.size()
            << "\nlayers " << layers.size() << "\nlayereffect0 fx/add.fx\n"
            << "layereffect1 fx/blend.fx\ngroups " << groups.size() << "\nweather " << weather
            << "\n";
        for (const SkyscapeKey& key : keys)
        {
            // The slashes here are part of the generated text, a line ahead of each keyframe's
            // values.
            out << "// keyframe\nduration " << key.duration << "\nalpha " << key.alpha << "\nangle "
                << key.angleDegrees << "\novercast " << key.channel << "\n";
            for (const std::string& ring : key.rings)
                out << "ring " << ring << "\n";
            out << "sun " << key.sun << "\nambient " << key.ambient << "\nthird 1 2 3\n"
                << "fourth 4 5 6\nfog " << key.fog << "\nextra 1\nextra 2\nextra 3\n"
                << "bright " << key.bright << "\n";
            for (const std::string& layer : key.layers)
            {
                // Splits on spaces: "90 1 0.5 2" becomes angle 90, effect 1, scale 0.5 and step 2,
                // on four lines. A missing word leaves its label with no value.
                std::istringstream values(layer);
                std::string angle, effect, scale, step;
                values >> angle >> effect >> scale >> step;
                out << "angle " << angle << "\neffect " << effect << "\nscale " << scale
                    << "\nstep " << step << "\n";
            }
        }
        for (const SkyscapeLayer& layer : layers)
        {
            out << "axis " << layer.axis << "\nhalfsize " << layer.halfSize << "\ndistance "
                << layer.distance << "\noffset " << layer.offsetDegrees << "\ntextures "
                << layer.textures.size() << "\n";
            for (const std::string& texture : layer.textures)
                out << "texture " << texture << "\n";
        }
        for (const std::string& group : groups)
            out << "group " << group << "\n";
        return out.str();
    }
};

// A weather record of fifteen lines.
inline std::string WeatherRecordText(const std::string& group, float fade, float base, float spread,
                                     int overcast, float acceptance)
{
    // Four named lines, eight fillers, overcast, accept and one last filler make the fifteen. The
    // "count" line that opens a weather file is left to the caller.
    std::ostringstream out;
    out << "fade " << fade << "\nbase " << base << "\nspread " << spread << "\ngroup " << group
        << "\nv 0\nv 0\nv 0\nv 0\nv 0\nv 0\nv 0\nv 0\novercast " << overcast << "\naccept "
        << acceptance << "\nv 0\n";
    return out.str();
}
