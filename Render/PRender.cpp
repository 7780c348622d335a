/*
 * Collects lights, debug lines, fade and queue slots through small calls, for the driver to read
 * back or for the device to receive. Scene setup, filtering and the loading screen do nothing
 * without a device, so SetDevice comes first. Lights follow a frame cycle: AddLight fills a table,
 * ApplyLights sends it to the device and empties it. Static meshes are cached under lower-case
 * names as CPU copies plus device buffers. Cameras are owned here while the queue only refers to
 * them, so a new camera is filed before the old one is destroyed.
 */
#include "Render/PRender.h"

#include "Render/PDeviceErrors.h"
#include "Render/PRenderObject.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "game/PPhysicData.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Not an owning pointer: the constructor sets it and the destructor clears it.
CPRender* currentRender = nullptr;

// Where a point that cannot be projected is placed: far outside any screen.
constexpr float kOffScreen = -1.0e6f;

} // namespace

CPRender* GetRenderer()
{
    return currentRender;
}

CPRender::CPRender()
{
    currentRender = this;
}

CPRender::~CPRender()
{
    // Cleared only if it still names this instance: had another been made later, the pointer would
    // be that one's and must stay.
    if (currentRender == this)
        currentRender = nullptr;
    if (loadingBackground)
        loadingBackground->Release();
    if (loadingBar)
        loadingBar->Release();
    ReleaseStaticGeometry();
}

// Puts the device into the state scene drawing starts from, then builds the screen camera.
// ambientColour and fogColour are read here, so values stored before the device existed take
// effect now.
void CPRender::InitScene()
{
    using plat::RenderState;
    using plat::SamplerState;
    using plat::StageState;
    namespace v = plat::gfxval;
    if (!device)
        return;

    device->SetTransform(plat::TransformKind::View,
                         plat::MatrixLookAtLH({0.0f, 0.0f, 14.5f}, {}, {0.0f, 0.0f, 1.0f}));
    device->SetTransform(plat::TransformKind::Projection,
                         plat::MatrixPerspectiveFovLH(1.0995574f, 4.0f / 3.0f, 0.1f, 1000.0f));

    device->SetRenderState(RenderState::SpecularEnable, v::kFalse);
    device->SetRenderState(RenderState::Lighting, v::kTrue);
    device->SetRenderState(RenderState::AlphaBlendEnable, v::kFalse);
    device->SetRenderState(RenderState::ZEnable, v::kTrue);
    device->SetRenderState(RenderState::ZWriteEnable, v::kTrue);
    // Blending is off for now, but with these factors set, switching AlphaBlendEnable on is enough
    // for ordinary transparency.
    device->SetRenderState(RenderState::SrcBlend, v::kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, v::kBlendInvSrcAlpha);

    ApplyTextureFiltering();

    device->SetTextureStageState(0, StageState::ColorOp, v::kOpModulate);
    device->SetTextureStageState(0, StageState::ColorArg1, v::kArgTexture);
    device->SetTextureStageState(0, StageState::ColorArg2, v::kArgDiffuse);
    // The loading bar needs this wrap mode: its u coordinate runs up to the percentage, far beyond
    // 1.
    device->SetSamplerState(0, SamplerState::AddressU, v::kAddressWrap);
    device->SetSamplerState(0, SamplerState::AddressV, v::kAddressWrap);
    device->SetTextureStageState(0, StageState::AlphaOp, v::kOpDisable);
    device->SetTextureStageState(0, StageState::AlphaArg1, v::kArgTexture);
    device->SetTextureStageState(0, StageState::AlphaArg2, v::kArgDiffuse);

    device->SetRenderState(RenderState::ZFunc, v::kCmpLessEqual);
    device->SetRenderState(RenderState::DitherEnable, v::kTrue);
    device->SetRenderState(RenderState::Clipping, v::kTrue);
    device->SetRenderState(RenderState::CullMode, v::kCullCcw);
    device->SetRenderState(RenderState::Ambient, ambientColour);

    device->SetFVF(plat::kFvfVertex48);

    device->SetTextureStageState(1, StageState::ColorOp, v::kOpDisable);
    device->SetTextureStageState(1, StageState::AlphaOp, v::kOpDisable);
    device->SetTextureStageState(1, StageState::ColorArg1, v::kArgTexture);
    device->SetTextureStageState(1, StageState::ColorArg2, v::kArgCurrent);
    device->SetTextureStageState(1, StageState::AlphaArg1, v::kArgTexture);
    device->SetTextureStageState(1, StageState::AlphaArg2, v::kArgCurrent);
    device->SetSamplerState(1, SamplerState::AddressU, v::kAddressClamp);
    device->SetSamplerState(1, SamplerState::AddressV, v::kAddressClamp);
    device->SetTextureStageState(2, StageState::ColorOp, v::kOpDisable);
    device->SetTextureStageState(2, StageState::AlphaOp, v::kOpDisable);

    plat::Material material;
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.specular = {0.3f, 0.3f, 0.3f, 1.0f};
    material.power = 10.0f;
    device->SetMaterial(material);
    device->SetRenderState(RenderState::DiffuseMaterialSource, v::kSourceMaterial);
    device->SetRenderState(RenderState::SpecularMaterialSource, v::kSourceMaterial);
    device->SetRenderState(RenderState::AmbientMaterialSource, v::kSourceMaterial);

    // Fog stays off; the values are ready for whoever enables it.
    const auto distance = static_cast<float>(cfg::distance);
    device->SetRenderState(RenderState::FogEnable, v::kFalse);
    device->SetRenderState(RenderState::FogVertexMode, v::kFogLinear);
    device->SetRenderState(RenderState::FogDensity, plat::FloatBits(0.0f));
    device->SetRenderState(RenderState::FogStart, plat::FloatBits(50.0f));
    // Fog is full at 90 percent of the distance: 1000 gives 1000 - 100 = 900. Linear fog uses
    // start and end and ignores the density.
    device->SetRenderState(RenderState::FogEnd, plat::FloatBits(distance - 0.1f * distance));
    device->SetRenderState(RenderState::FogColor, fogColour);

    // Pixel coordinates, y downwards.
    auto camera = std::make_unique<CPBaseCamera>();
    camera->SetMatrix(plat::MatrixOrthoOffCenterLH(0.0f, static_cast<float>(cfg::screenWidth),
                                                   static_cast<float>(cfg::screenHeight), 0.0f,
                                                   0.0f, 1.0f));
    // The slot takes the new camera before the assignment below destroys one from an earlier
    // InitScene, so no dead camera stays under this key.
    AddToRenderQueue(kScreenCameraKey, CPRef(camera.get()));
    screenCamera = std::move(camera);
}

void CPRender::SetFilters(uint32_t sampler, uint32_t mag, uint32_t min, uint32_t mip)
{
    device->SetSamplerState(sampler, plat::SamplerState::MagFilter, mag);
    device->SetSamplerState(sampler, plat::SamplerState::MinFilter, min);
    device->SetSamplerState(sampler, plat::SamplerState::MipFilter, mip);
}

void CPRender::ApplyTextureFiltering()
{
    if (!device)
        return;
    namespace v = plat::gfxval;
    // cfg::aniso is a share of maxAnisotropy, rounded up: with a maximum of 16, 0.3 gives
    // ceil(4.8) = 5, and 1.5 gives 24, capped at 16. Only sampler 0 filters anisotropically; at 0
    // or below both samplers are linear.
    if (cfg::aniso > 0.0f)
    {
        SetFilters(0, v::kFilterAnisotropic, v::kFilterAnisotropic, v::kFilterLinear);
        const double wanted = std::ceil(static_cast<double>(maxAnisotropy) * cfg::aniso);
        const double level = std::min(static_cast<double>(maxAnisotropy), wanted);
        device->SetSamplerState(0, plat::SamplerState::MaxAnisotropy,
                                static_cast<uint32_t>(std::max(level, 0.0)));
        SetFilters(1, v::kFilterLinear, v::kFilterLinear, v::kFilterLinear);
        return;
    }
    SetFilters(0, v::kFilterLinear, v::kFilterLinear, v::kFilterLinear);
    SetFilters(1, v::kFilterLinear, v::kFilterLinear, v::kFilterLinear);
}

bool CPRender::AddLight(const plat::Light& light)
{
    if (lightCount >= kMaxLights)
        return false;
    lights[static_cast<size_t>(lightCount++)] = light;
    return true;
}

// Light i of the table becomes device light i. The slots above the count are turned off, since a
// light enabled in an earlier frame stays on in the device: with 3 lights, 0 to 2 are set and 3 to
// 29 disabled.
void CPRender::ApplyLights()
{
    if (device)
    {
        for (int32_t i = 0; i < lightCount; ++i)
        {
            const plat::Light& light = lights[static_cast<size_t>(i)];
            device->SetLight(static_cast<uint32_t>(i), light);
            // The last directional light in the table wins; a frame without one leaves the earlier
            // value in place.
            if (light.type == plat::LightType::Directional)
                lastDirectionalLight = light;
            device->LightEnable(static_cast<uint32_t>(i), true);
        }
        for (int32_t i = lightCount; i < kMaxLights; ++i)
            device->LightEnable(static_cast<uint32_t>(i), false);
    }
    // Reset even without a device, or the table would fill up and AddLight refuse every further
    // light.
    lightCount = 0;
}

void CPRender::SetAmbient(uint32_t colour, float r, float g, float b)
{
    ambientColour = colour;
    ambient[0] = r;
    ambient[1] = g;
    ambient[2] = b;
    ambient[3] = 1.0f;
    if (device)
        device->SetRenderState(plat::RenderState::Ambient, colour);
}

void CPRender::SetFade(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const auto maximum = static_cast<float>(fadeMaximum);
    // With fadeMaximum 200, t = 0.25 gives 50. A negative maximum gives 0; the upper bound is
    // raised to 0 because std::clamp needs its bounds in order.
    fade = std::clamp(maximum * t, 0.0f, std::max(maximum, 0.0f));
}

void CPRender::AddLine(uint32_t colour, const plat::Vector3& start, const plat::Vector3& end)
{
    linesPresent = true;
    CPVertex vertex;
    vertex.diffuse = colour;
    vertex.position = start;
    lines.push_back(vertex);
    vertex.position = end;
    lines.push_back(vertex);
}

void CPRender::ClearLines()
{
    lines.clear();
    linesPresent = false;
}

// Divides clip space by w and maps -1..1 to pixels, with y turned downwards. On a 1024 x 768
// screen, x/w = y/w = 0.5 lands at x = 1.5 * 512 = 768 and y = 384 - 192 = 192.
bool CPRender::ProjectToScreen(const plat::Vector3& point, plat::Vector3& screen) const
{
    const plat::Vector4 clip = plat::Vec3Transform(point, viewProjection);
    // Negated so that a NaN w is turned away too; dividing by a w of 0 or less would give infinity
    // or a mirrored point.
    if (!(clip.w > 0.0f))
    {
        screen = {kOffScreen, kOffScreen, 0.0f};
        return false;
    }
    const auto width = static_cast<float>(cfg::screenWidth);
    const auto height = static_cast<float>(cfg::screenHeight);
    screen.x = (clip.x / clip.w + 1.0f) * width * 0.5f;
    screen.y = height * 0.5f - (clip.y / clip.w) * height * 0.5f;
    screen.z = 0.0f;
    return true;
}

// Needs a device, which DrawLoadingScreen has tested. An unreadable file gives null, and as null
// is not remembered as a failure, the next loading screen tries again.
plat::Texture* CPRender::LoadScreenTexture(const char* fileName)
{
    CPFileReader reader(fileName);
    if (reader.Load() < 0)
        return nullptr;
    plat::TextureLoadDesc desc;
    desc.pool = plat::Pool::Managed;
    desc.mipFilter = plat::kFilterTriangle | plat::kFilterDither;
    plat::Texture* texture = nullptr;
    const plat::GfxResult result = plat::CreateTextureFromFileInMemory(
        *device, reader.GetData(), static_cast<size_t>(reader.GetLength()), desc, &texture);
    if (result < 0)
        ReportGfxError("Render/PRender", __LINE__, result);
    return texture;
}

// Draws and presents a whole frame by itself, so it must not run inside another BeginScene and
// EndScene pair. The states it changes are not put back; InitScene sets the same render and stage
// states anew.
void CPRender::DrawLoadingScreen(int32_t percent)
{
    using plat::RenderState;
    using plat::StageState;
    namespace v = plat::gfxval;
    if (!device)
        return;
    if (!loadingBackground)
        loadingBackground = LoadScreenTexture("data\\textures\\back2.jpg");
    if (!loadingBar)
        loadingBar = LoadScreenTexture("data\\textures\\load.tga");

    device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    const plat::Matrix identity = plat::Matrix::Identity();
    device->SetTransform(plat::TransformKind::World, identity);
    device->SetTransform(plat::TransformKind::View, identity);
    device->SetTransform(plat::TransformKind::Projection, identity);
    device->SetTextureStageState(0, StageState::ColorOp, v::kOpSelectArg1);
    device->SetTextureStageState(0, StageState::AlphaOp, v::kOpSelectArg1);
    device->SetTextureStageState(0, StageState::ColorArg1, v::kArgTexture);
    device->SetRenderState(RenderState::ZWriteEnable, v::kFalse);
    device->SetRenderState(RenderState::ZEnable, v::kFalse);
    device->SetRenderState(RenderState::Lighting, v::kFalse);
    device->SetRenderState(RenderState::CullMode, v::kCullNone);
    device->SetRenderState(RenderState::AlphaBlendEnable, v::kTrue);
    device->SetRenderState(RenderState::FogEnable, v::kFalse);
    device->SetFVF(plat::kFvfScreenVertex);

    // The picture fills the screen with the upper three quarters of its texture.
    const auto w = static_cast<float>(cfg::screenWidth);
    const auto h = static_cast<float>(cfg::screenHeight);
    // The half-pixel shift lines texels up with pixels where pixel centres lie on whole
    // coordinates. A diffuse colour of 0 does not darken the picture, as stage 0 takes its colour
    // from the texture alone.
    const CPScreenVertex background[4] = {
        {w - 0.5f, -0.5f, 1.0f, 1.0f, 0, 1.0f, 0.0f},
        {w - 0.5f, h - 0.5f, 1.0f, 1.0f, 0, 1.0f, 0.75f},
        {-0.5f, -0.5f, 1.0f, 1.0f, 0, 0.0f, 0.0f},
        {-0.5f, h - 0.5f, 1.0f, 1.0f, 0, 0.0f, 0.75f},
    };
    device->SetTexture(0, loadingBackground);
    device->DrawPrimitiveUP(plat::PrimitiveType::TriangleStrip, 2, background,
                            sizeof(CPScreenVertex));

    // The bar is laid out on the 1024 x 768 reference screen; its texture repeats per percent.
    device->SetTextureStageState(0, StageState::ColorArg1, v::kArgTexture);
    device->SetTextureStageState(0, StageState::AlphaArg1, v::kArgTexture);
    device->SetTexture(0, loadingBar);
    // At 50 percent the right edge is at 50 * 10.24 = 512 and u reaches 50, so each repeat is
    // 10.24 pixels wide.
    const auto p = static_cast<float>(percent);
    const CPScreenVertex bar[4] = {
        {p * 10.24f, 758.0f, 1.0f, 1.0f, 0xFFFFFFFFu, p, 0.0f},
        {p * 10.24f, 768.0f, 1.0f, 1.0f, 0xFFFFFFFFu, p, 1.0f},
        {0.0f, 758.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {0.0f, 768.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
    };
    device->DrawPrimitiveUP(plat::PrimitiveType::TriangleStrip, 2, bar, sizeof(CPScreenVertex));
    device->EndScene();
    device->Present();
}

void CPRender::LoadSkyscape(int32_t number)
{
    sky.reset(); // the old sky goes before the next one is built
    sky = CreateSky();
    if (sky)
        sky->Load("skyscape" + std::to_string(number) + ".txt");
}

void CPRender::UpdateSky(float frameStep)
{
    if (sky)
        sky->Update(frameStep);
}

void CPRender::SetScreenGrid(CPScreenVertex* vertices, plat::Vector2* directions, int32_t columns,
                             int32_t rows)
{
    // Only the pointers are kept, so both arrays must stay alive while UpdateScreenGrid or the
    // getters are used.
    gridVertices = vertices;
    gridDirections = directions;
    gridColumns = columns;
    gridRows = rows;
}

// Gives each grid vertex a unit direction pointing away from the view's centre. A viewFactor of 0
// puts the centre at mid-height; on a 768 high screen, 0.5 moves it to 1.5 * 384 = 576.
void CPRender::UpdateScreenGrid(float viewFactor)
{
    if (cfg::blur == 0 || !gridVertices || !gridDirections || gridColumns < 0 || gridRows < 0)
        return;
    const plat::Vector2 centre{static_cast<float>(cfg::screenWidth) * 0.5f,
                               (viewFactor + 1.0f) * static_cast<float>(cfg::screenHeight) * 0.5f};
    // The bounds are inclusive because n cells have n + 1 vertices along a side. With 4 columns a
    // row holds 5, so row 2, column 3 is index 2 * 5 + 3 = 13.
    for (int32_t r = 0; r <= gridRows; ++r)
        for (int32_t c = 0; c <= gridColumns; ++c)
        {
            const size_t index = static_cast<size_t>(r) * (static_cast<size_t>(gridColumns) + 1) +
                                 static_cast<size_t>(c);
            const CPScreenVertex& vertex = gridVertices[index];
            gridDirections[index] = plat::Vec2Normalize(plat::Vector2{vertex.x, vertex.y} - centre);
        }
}

void CPRender::SetMotionBlurState(int32_t flag, float amount, uint8_t alpha)
{
    motionBlur = amount == 0.0f ? 0 : flag;
    motionBlurAmount = amount;
    effectAlpha = alpha;
}

// Finds or makes the slot for a key. AddToRenderQueue and SetQueueMatrix both pass here, so
// useCount counts their calls, and each changes only its own part: one key can carry a camera and
// a matrix.
CPQueueSlot& CPRender::QueueSlot(int32_t key)
{
    CPQueueSlot& slot = renderQueue[key];
    ++slot.useCount;
    slot.key = key;
    return slot;
}

void CPRender::AddToRenderQueue(int32_t key, CPRef object)
{
    QueueSlot(key).object = object;
}

void CPRender::SetDefaultCamera(std::unique_ptr<CPBaseCamera> camera)
{
    // The new camera is filed first, then the old one is cleared from slots that still hold it,
    // and only then does the assignment destroy it. Destroying it earlier would leave slots with a
    // dead camera.
    AddToRenderQueue(kDefaultCameraKey, CPRef(camera.get()));
    if (defaultCamera)
        ForgetQueuedObject(defaultCamera.get());
    defaultCamera = std::move(camera);
}

void CPRender::ForgetQueuedObject(const IPObject* object)
{
    // One object may be filed under several keys, so the search does not stop at the first. The
    // slots stay, with their matrix and groups.
    for (auto& [key, slot] : renderQueue)
        if (slot.object.Get() == object)
            slot.object = nullptr;
}

void CPRender::SetQueueMatrix(int32_t key, const plat::Matrix& matrix)
{
    CPQueueSlot& slot = QueueSlot(key);
    slot.hasMatrix = true;
    slot.matrix = matrix;
}

std::shared_ptr<StaticGeometry> CPRender::GetStaticGeometry(const std::string& name,
                                                            const CPVertex* vertices,
                                                            const uint16_t* indices,
                                                            int32_t vertexCount, int32_t indexCount)
{
    // Names are mostly lower case already (the loader lowers them): no copy for those.
    const bool lower = std::none_of(name.begin(), name.end(),
                                    [](char c) { return c >= 'A' && c <= 'Z'; });
    std::string lowered;
    if (!lower)
    {
        lowered = name;
        ToLower(lowered);
    }
    const std::string& key = lower ? name : lowered;
    if (auto cached = staticGeometry.find(key); cached != staticGeometry.end())
        return cached->second;
    // Checked after the lookup, so a known name is answered even when no data is passed. The null
    // is not cached: a later call with data can still fill the name.
    if (vertexCount <= 0 || !vertices || indexCount < 0 || (indexCount > 0 && !indices))
        return nullptr;

    auto record = std::make_shared<StaticGeometry>();
    record->vertices.assign(vertices, vertices + vertexCount);
    record->indices.assign(indices, indices + indexCount);
    record->vertexCount = vertexCount;
    // Three indices to a triangle, and a remainder is dropped: 36 and 37 indices both give 12.
    record->triangleCount = indexCount / 3;
    CreateStaticBuffers(*record);
    staticGeometry.emplace(key, record);
    return record;
}

void CPRender::CreateStaticBuffers(StaticGeometry& record) const
{
    if (!device)
        return;
    const auto vertexBytes = static_cast<uint32_t>(record.vertices.size() * sizeof(CPVertex));
    const auto indexBytes = static_cast<uint32_t>(record.indices.size() * sizeof(uint16_t));
    void* data = nullptr;
    if (plat::Succeeded(device->CreateVertexBuffer(vertexBytes, plat::kUsageWriteOnly,
                                                   plat::kFvfVertex48, plat::Pool::Managed,
                                                   &record.vertexBuffer)) &&
        plat::Succeeded(record.vertexBuffer->Lock(0, 0, &data, 0)))
    {
        std::memcpy(data, record.vertices.data(), vertexBytes);
        record.vertexBuffer->Unlock();
    }
    // A mesh without indices keeps no index buffer: the device makes no empty one.
    if (indexBytes > 0 &&
        plat::Succeeded(device->CreateIndexBuffer(indexBytes, plat::kUsageWriteOnly,
                                                  plat::Format::Index16, plat::Pool::Managed,
                                                  &record.indexBuffer)) &&
        plat::Succeeded(record.indexBuffer->Lock(0, 0, &data, 0)))
    {
        std::memcpy(data, record.indices.data(), indexBytes);
        record.indexBuffer->Unlock();
    }
}

void CPRender::ReleaseStaticGeometry()
{
    for (auto& [key, record] : staticGeometry)
    {
        if (record->vertexBuffer)
            record->vertexBuffer->Release();
        if (record->indexBuffer)
            record->indexBuffer->Release();
        // A mesh may still hold the record after the cache is cleared; null shows it that the
        // buffers are gone, where the old pointers would dangle.
        record->vertexBuffer = nullptr;
        record->indexBuffer = nullptr;
    }
    staticGeometry.clear();
}

void CPRender::ProjectShadow(CPRef shadow, const plat::Matrix& world, CPRef physicData)
{
    const auto* object = dynamic_cast<const CPGameObject*>(shadow.Get());
    const auto* physics = dynamic_cast<const CPPhysicData*>(physicData.Get());
    if (!object || !physics)
        return;
    auto* mesh = dynamic_cast<CPRenderObject*>(object->GetDrawable().Get());
    if (!mesh)
        return;
    // The count is forced into 0 to capacity before it sizes the span, so the span cannot reach
    // past the candidate array. With 0 the decal is still built, from no triangles.
    const size_t touched = size_t(
        std::clamp(physics->groundCandidateCount, 0, CPPhysicData::kGroundCandidateCapacity));
    BuildShadowDecal(*mesh, ShadowFrame(object->GetLocalBox().halfExtents, world),
                     std::span(physics->groundCandidates.data(), touched), shadowGround);
}
