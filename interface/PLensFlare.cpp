/*
 * Draws a lens flare as an interface whose windows are sprites strung along the line from a
 * light's screen position through the screen centre. Loading turns each line of a tab-separated
 * file into a record and each record into a window, with one material for all. After that each
 * frame steps the fade, moves and tints the windows, rebuilds the quads and lets the base class
 * queue them. Records and windows are paired by index, so both lists must keep the same order.
 */
#include "interface/PLensFlare.h"

#include "Render/PRenderObject.h"
#include "core/PDator.h"
#include "core/PFileReader.h"
#include "core/PLexer.h"
#include "core/PSettings.h"
#include "core/PTokenizer.h"
#include "interface/PFields.h"
#include "interface/PScreenQuad.h"
#include "interface/PWindow.h"
#include "platform/Result.h"
#include "platform/clock/Clock.h"
#include "script/PScriptArgs.h"

#include <algorithm>
#include <charconv>

namespace
{
constexpr const char* kFlareFolder = "Data\\Interface";
// Texel sizes are written for a 512 by 512 texture on the 1024 by 768 screen: both factors
// make 2.4 there and scale with the real screen.
constexpr float kWidthFactor = 0.00234375f;
constexpr float kHeightFactor = 0.003125f;
// Window texture sizes use the same 2.4 as the texel sizes: 1024 * 1.2 and 768 * 1.6 are both
// 1228.8, which is 512 * 2.4. A sprite 64 texels wide becomes 153.6 of 1228.8, still an eighth of
// the texture.
constexpr float kTextureWidthFactor = 1.2f;
constexpr float kTextureHeightFactor = 1.6f;

std::vector<std::string> TabFields(std::string_view line)
{
    // Quotes are ordinary characters in a flare line.
    CPTokenizer tokenizer(line, "\t", false);
    std::vector<std::string> fields;
    std::string field;
    while (tokenizer.NextToken(field))
        fields.push_back(field);
    return fields;
}

// A decimal colour, signed or not; its low 32 bits are the ARGB value.
uint32_t ParseColour(const std::string& text)
{
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    // Stays 0 when no digits follow the sign or the number overflows 64 bits, since from_chars
    // then leaves it untouched.
    uint64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Unsigned negation wraps, so "-1" becomes 0xFFFFFFFF and "-16777216" becomes 0xFF000000, the
    // same bits as the signed 32-bit value.
    return uint32_t(negative ? 0 - value : value);
}

int32_t ScreenScaled(const std::string& field, int32_t screenSize, float factor)
{
    return script::ToInt32(double(ParseInt(field)) * screenSize * factor);
}

// Keeps a 64-bit position within 32 bits by stopping at the limits, where a plain cast would wrap
// to the other side of the screen.
int32_t Clamped(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
} // namespace

CPLensFlare::CPLensFlare() = default;

// Flare files carry no "1024" suffix, unlike the interface files of the base class.
std::string CPLensFlare::FilePath(const std::string& flareName)
{
    return std::string(kFlareFolder) + "\\" + flareName + ".int";
}

void CPLensFlare::Load(const std::string& flareName, int32_t layer)
{
    // A click on a flare goes nowhere.
    SetDrawable(GetRenderObject(), kMeshNode);
    SetMatrixUpdated(true);
    StoreCommandReceiver(nullptr);
    ReadRecords(flareName);
    // Without records there is no first texture to make the material from, so neither material nor
    // windows are made.
    if (flares.empty())
        return;
    // The first record's texture serves the whole flare, because all quads go through one render
    // object.
    GetRenderObject()->SetMaterial(GetScreenMaterial(MaterialType(layer), "lensflare.fx",
                                                     flares.front().texture,
                                                     "Lens flare " + flareName));
    MakeWindows();
    RebuildBuffers();
}

void CPLensFlare::ReadRecords(const std::string& flareName)
{
    // Checked before the path is built, so a refused name never reaches the file reader.
    if (!IsPlainName(flareName))
    {
        ReportInterfaceFault("Lens flare \"" + flareName + "\" refused: it names a path");
        return;
    }
    CPFileReader reader(FilePath(flareName));
    if (plat::Failed(reader.Load()))
        return;
    const int32_t width = cfg::screenWidth;
    const int32_t height = cfg::screenHeight;
    CPLexer lexer(reader.GetData(), reader.GetLength());
    while (lexer.NextLine())
    {
        const std::vector<std::string> fields = TabFields(lexer.GetLine());
        CPFlareRecord record;
        record.texture = FieldAt(fields, 0);
        record.positionFactor = ParseInt(FieldAt(fields, 1));
        record.scaleX = ParseFloat(FieldAt(fields, 2));
        record.scaleY = ParseFloat(FieldAt(fields, 3));
        record.colour = ParseColour(FieldAt(fields, 4));
        record.width = ScreenScaled(FieldAt(fields, 5), width, kWidthFactor);
        record.height = ScreenScaled(FieldAt(fields, 6), height, kHeightFactor);
        record.u = ScreenScaled(FieldAt(fields, 7), width, kWidthFactor);
        record.v = ScreenScaled(FieldAt(fields, 8), height, kHeightFactor);
        flares.push_back(record);
    }
}

void CPLensFlare::MakeWindows()
{
    const float width = float(cfg::screenWidth);
    const float height = float(cfg::screenHeight);
    for (size_t i = 0; i < flares.size(); ++i)
    {
        CPFlareRecord& record = flares[i];
        // The scale multiplies size, texel origin and texture size alike, so it changes how large
        // the sprite appears but not which part of the texture it shows.
        const int32_t scaledWidth = script::ToInt32(double(record.width) * record.scaleX);
        const int32_t scaledHeight = script::ToInt32(double(record.height) * record.scaleY);
        const int32_t scaledU = script::ToInt32(double(record.u) * record.scaleX);
        const int32_t scaledV = script::ToInt32(double(record.v) * record.scaleY);
        // Kept for PlaceFlares, which subtracts the halves to centre the sprite on its point; an
        // odd width such as 153 gives 76.
        record.halfWidth = scaledWidth / 2;
        record.halfHeight = scaledHeight / 2;

        // A scale of 0 gives a texture of no size: the window then shows no texels
        // (TexelRect), it never divides by it.
        CPWindowRecord window;
        window.name = std::to_string(i);
        window.textureWidth = width * record.scaleX * kTextureWidthFactor;
        window.textureHeight = height * record.scaleY * kTextureHeightFactor;
        window.w = float(scaledWidth);
        window.h = float(scaledHeight);
        window.u = float(scaledU);
        window.v = float(scaledV);
        window.du = window.w;
        window.dv = window.h;
        auto* flare = new CPWindow(this);
        flare->SetEnabled(true);
        flare->Assign(window);
        flare->SetColour(record.colour);
        flare->SetPosition(0.0f, 0.0f);
        // Appending in record order is what lets PlaceFlares pair window k with record k.
        AddElement(flare);
    }
}

// Only stores the point; the windows follow at the next Render.
void CPLensFlare::SetScreenPosition(int32_t x, int32_t y)
{
    lightX = x;
    lightY = y;
}

void CPLensFlare::StepAlpha()
{
    // The fade follows the time since the previous frame; the first frame has none.
    const uint32_t now = plat::GetMilliseconds();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFB to 5 is
    // 10.
    const uint32_t elapsed = clockStarted ? now - lastTick : 0;
    clockStarted = true;
    lastTick = now;
    const float step = float(elapsed) * kFadeRate;
    // The limits keep alpha between 0 and 255, so it fits the single byte PlaceFlares makes of it.
    alpha = shown ? std::min(alpha + step, 255.0f) : std::max(alpha - step, 0.0f);
}

void CPLensFlare::PlaceFlares()
{
    // Widened to 64 bits so that the subtraction and the product with the position factor don't
    // overflow for a light far off screen.
    const int64_t towardCentreX = int64_t(cfg::screenWidth / 2) - lightX;
    const int64_t towardCentreY = int64_t(cfg::screenHeight / 2) - lightY;
    const uint32_t opacity = (uint32_t(int32_t(alpha)) & 0xFFu) << 24;
    const std::vector<CPRef>& windows = GetElements();
    for (size_t k = 0; k < flares.size() && k < windows.size(); ++k)
    {
        const CPFlareRecord& record = flares[k];
        // A factor of 0 lies on the light, 50 on the screen centre and 100 mirrored beyond it.
        // With the light at 200 on a 1024 wide screen the way to the centre is 312, so 100 gives
        // 624 + 200 = 824, less half the width. Multiplying before dividing by 50 keeps the
        // fraction of small factors.
        const int64_t x = record.positionFactor * towardCentreX / 50 - record.halfWidth + lightX;
        const int64_t y = record.positionFactor * towardCentreY / 50 - record.halfHeight + lightY;
        auto* flare = windows[k].As<CPWindow>();
        flare->SetPosition(float(Clamped(x)), float(Clamped(y)));
        // The fade replaces the alpha byte of the file's colour and leaves its red, green and
        // blue.
        flare->SetColour(opacity | (record.colour & 0x00FFFFFFu));
    }
}

// The order matters: placing reads the alpha just stepped, and the quads must be rebuilt from the
// new places and colours before the base class queues them.
void CPLensFlare::Render()
{
    StepAlpha();
    PlaceFlares();
    RebuildBuffers();
    CPInterface::Render();
}
