#pragma once

#include "platform/Result.h"
#include "platform/gfx/math/Math.h"

#include <cstdint>

// Values shared by the device stand-in and its callers. Only the numbers that recorded
// state, file formats and callers depend on are kept; the names are our own.
namespace plat
{

using GfxResult = Result;

constexpr GfxResult kGfxInvalidCall = static_cast<int32_t>(0x8876086Cu);
constexpr GfxResult kGfxDeviceLost = static_cast<int32_t>(0x88760868u);
constexpr GfxResult kGfxDeviceNotReset = static_cast<int32_t>(0x88760869u);
constexpr GfxResult kGfxInvalidData = static_cast<int32_t>(0x88760B59u);

enum class RenderState : uint32_t
{
    ZEnable = 7,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    FogColor = 34,
    FogTableMode = 35,
    FogStart = 36,
    FogEnd = 37,
    FogDensity = 38,
    Clipping = 136,
    Lighting = 137,
    Ambient = 139,
    FogVertexMode = 140,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
};

enum class StageState : uint32_t
{
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
};

enum class SamplerState : uint32_t
{
    AddressU = 1,
    AddressV = 2,
    AddressW = 3,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
    MaxAnisotropy = 10,
};

enum class TransformKind : uint32_t
{
    View = 2,
    Projection = 3,
    World = 256,
};

// Values of the states above.
namespace gfxval
{
constexpr uint32_t kFalse = 0;
constexpr uint32_t kTrue = 1;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCw = 2;
constexpr uint32_t kCullCcw = 3;
constexpr uint32_t kCmpLessEqual = 4;
constexpr uint32_t kFogLinear = 3;
constexpr uint32_t kSourceMaterial = 0;
constexpr uint32_t kOpDisable = 1;
constexpr uint32_t kOpSelectArg1 = 2;
constexpr uint32_t kOpModulate = 4;
constexpr uint32_t kArgDiffuse = 0;
constexpr uint32_t kArgCurrent = 1;
constexpr uint32_t kArgTexture = 2;
constexpr uint32_t kAddressWrap = 1;
constexpr uint32_t kAddressClamp = 3;
constexpr uint32_t kFilterLinear = 2;
constexpr uint32_t kFilterAnisotropic = 3;
} // namespace gfxval

// Vertex formats the system uses: the 48-byte vertex and the 28-byte screen vertex.
constexpr uint32_t kFvfVertex48 = 0x2D2;
constexpr uint32_t kFvfScreenVertex = 0x144;

enum class PrimitiveType : uint32_t
{
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

enum class Pool : uint32_t
{
    Default = 0,
    Managed = 1,
    SystemMemory = 2,
};

enum class Format : uint32_t
{
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    L8 = 50,
    Index16 = 101,
    Index32 = 102,
    Dxt1 = 0x31545844,
    Dxt2 = 0x32545844,
    Dxt3 = 0x33545844,
    Dxt4 = 0x34545844,
    Dxt5 = 0x35545844,
};

constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;

constexpr uint32_t kLockDiscard = 0x2000;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockNoSysLock = 0x800;

constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;
constexpr uint32_t kClearStencil = 0x4;

// Texture loading: "default" sizes round up to powers of two, "default, not rounded" keeps
// the image's own size; "from file" mip levels take the file's count.
constexpr uint32_t kDefault = 0xFFFFFFFFu;
constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;
constexpr uint32_t kFromFile = 0xFFFFFFFDu;
constexpr uint32_t kFilterTriangle = 0x4;
constexpr uint32_t kFilterDither = 0x80000;

enum class LightType : uint32_t
{
    Point = 1,
    Spot = 2,
    Directional = 3,
};

// The device's light record; 104 bytes as the system's light tables store it.
struct Light
{
    LightType type = LightType::Point;
    Color diffuse;
    Color specular;
    Color ambient;
    Vector3 position;
    Vector3 direction;
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

static_assert(sizeof(Light) == 104);

bool operator==(const Light& a, const Light& b);

struct Material
{
    Color diffuse;
    Color ambient;
    Color specular;
    Color emissive;
    float power = 0.0f;
};

bool operator==(const Material& a, const Material& b);

// Render states take 32-bit values; float states carry the float's bits.
uint32_t FloatBits(float value);
float BitsToFloat(uint32_t bits);

} // namespace plat
