/*
 * Lua functions for the level's sun light, the renderer's effect values, debugging lines,
 * lightning strikes and the size of texture files. Setters write straight into the current level
 * or the renderer and do nothing when it does not exist. GetLight and SetLight share one table of
 * pointers, which keeps the order of their values the same.
 */
#include "script/RenderFunctions.h"

#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "core/PFileReader.h"
#include "core/PSettings.h"
#include "game/PLevel.h"
#include "game/PLightning.h"
#include "platform/gfx/Texture.h"
#include "script/PScriptArgs.h"

#include <array>

namespace
{
constexpr uint32_t kDebugLineColour = 0xFFFF0000; // opaque red
// Has to match the list in LightValues, since GetLight also returns it as its number of results.
constexpr int kLightValueCount = 15;

// The fifteen values scripts see of a light, in their order: diffuse, specular and ambient
// colours, then the direction.
std::array<float*, kLightValueCount> LightValues(plat::Light& light)
{
    // These point into the light itself, so SetLight writes through them. They are good only while
    // that light exists.
    return {&light.diffuse.r,   &light.diffuse.g,   &light.diffuse.b,  &light.diffuse.a,
            &light.specular.r,  &light.specular.g,  &light.specular.b, &light.specular.a,
            &light.ambient.r,   &light.ambient.g,   &light.ambient.b,  &light.ambient.a,
            &light.direction.x, &light.direction.y, &light.direction.z};
}

// Width and height of the picture in the file, by making a texture of it on the render
// manager's device; 0, 0 when the file cannot be read or decoded.
std::array<uint32_t, 2> TextureFileSize(const std::string& fileName)
{
    CPRender* render = GetRenderer();
    if (!render || !render->GetDevice())
        return {0, 0};
    CPFileReader reader(fileName);
    if (reader.Load() != plat::kOk)
        return {0, 0};
    plat::Texture* texture = nullptr;
    const plat::GfxResult result = plat::CreateTextureFromFileInMemory(
        *render->GetDevice(), reader.GetBytes(), static_cast<size_t>(reader.GetLength()),
        plat::TextureLoadDesc{}, &texture);
    if (plat::Failed(result) || !texture)
        return {0, 0};
    // Copied out before the release, after which the texture must not be touched. The source info
    // describes the picture in the file.
    const plat::ImageInfo source = texture->GetSourceInfo();
    texture->Release();
    return {source.width, source.height};
}
} // namespace

namespace script
{
int GetLight(lua_State* L)
{
    CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    for (const float* value : LightValues(level->sunLight))
        PushNumber(L, *value);
    return kLightValueCount;
}

// Overwrites all fifteen values, so a script changing one should pass back the rest from GetLight.
// Arguments 1 to 4 are diffuse, 5 to 8 specular, 9 to 12 ambient and 13 to 15 the direction.
int SetLight(lua_State* L)
{
    CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    int index = 1;
    for (float* value : LightValues(level->sunLight))
        *value = FloatArg(L, index++);
    return 0;
}

int SetLensFlare(lua_State* L)
{
    const plat::Vector3 source{FloatArg(L, 1), FloatArg(L, 2), FloatArg(L, 3)};
    if (CPLevel* level = GetCurrentLevel())
        level->SetLensFlare(source);
    return 0;
}

// Reads cfg::plane, which SetBrightness leaves as it is.
int GetBrightness(lua_State* L)
{
    PushNumber(L, cfg::plane);
    return 1;
}

int SetBrightness(lua_State*)
{
    return 0;
}

int SetMotionBlur(lua_State* L)
{
    const float amount = FloatArg(L, 1);
    if (CPRender* render = GetRenderer())
    {
        // Switch and amount are kept in step: 0.3 gives 1 and 0.3, while 0 turns both off.
        render->motionBlur = amount != 0.0f ? 1 : 0;
        render->motionBlurAmount = amount != 0.0f ? amount : 0.0f;
    }
    return 0;
}

int SetRadialBlur(lua_State* L)
{
    const float amount = FloatArg(L, 1);
    if (CPRender* render = GetRenderer())
        render->radialBlur = amount;
    return 0;
}

int SetLightCoeff(lua_State* L)
{
    const float coefficient = FloatArg(L, 1);
    if (CPRender* render = GetRenderer())
        render->lightCoeff = coefficient;
    return 0;
}

int DrawLine(lua_State* L)
{
    const plat::Vector3 from{FloatArg(L, 1), FloatArg(L, 2), FloatArg(L, 3)};
    const plat::Vector3 to{FloatArg(L, 4), FloatArg(L, 5), FloatArg(L, 6)};
    if (CPRender* render = GetRenderer())
        render->AddLine(kDebugLineColour, from, to);
    return 0;
}

int UpdateTrasser(lua_State* L)
{
    auto* strike = ObjectArgAs<CPLightning>(L, 1);
    if (!strike)
    {
        // A missing strike reads as expired, so a script can drop it like one that has run out.
        PushNumber(L, CPLightning::kExpired);
        return 1;
    }
    CPRef hitCar;
    const int32_t status = strike->Update(hitCar);
    // Only a strike still flying is put on the render list.
    if (status == CPLightning::kFlying)
        if (CPRender* render = GetRenderer())
            if (auto* list = render->GetRenderList().As<CPRenderList>())
                list->AddSubtree(strike);
    PushNumber(L, status);
    // The second result exists only when a car was hit; otherwise Lua sees nil there.
    if (!hitCar.IsValid())
        return 1;
    PushObject(L, hitCar.Get());
    return 2;
}

int GetTextureSize(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    // An empty name answers 0, 0 without trying to open a file. Sizes are not remembered here, so
    // each call with a name goes through the loading again.
    const std::array<uint32_t, 2> size =
        name.empty() ? std::array<uint32_t, 2>{0, 0} : TextureFileSize(std::string(name));
    PushNumber(L, size[0]);
    PushNumber(L, size[1]);
    return 2;
}
} // namespace script
