#pragma once

#include "DynamicSky/PSkyInterface.h"
#include "Render/PBaseCamera.h"
#include "Render/PQueueSlot.h"
#include "Render/PShadowDecal.h"
#include "Render/PStaticGeometry.h"
#include "Render/PVertex.h"
#include "core/PObject.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/math/Math.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat
{
class Texture;
}

// A pre-transformed screen vertex (format 0x144, 28 bytes).
struct CPScreenVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 0.0f;
    uint32_t diffuse = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(CPScreenVertex) == 28);

// The render manager: per-scene device state, the frame's light table, fade, debug lines,
// loading screen, the level's sky and the render queue. The driver makes the one instance,
// gives it the device and draws what it gathers.
class CPRender
{
  public:
    static constexpr int32_t kMaxLights = 30;
    static constexpr int32_t kScreenCameraKey = 195;
    static constexpr int32_t kDefaultCameraKey = 19;

    CPRender();
    virtual ~CPRender();
    CPRender(const CPRender&) = delete;
    CPRender& operator=(const CPRender&) = delete;

    void SetDevice(plat::Device* newDevice) { device = newDevice; }
    plat::Device* GetDevice() const { return device; }

    void InitScene();
    void ApplyTextureFiltering();
    // Queues a light for this frame; beyond 30 the light is dropped and false answered.
    bool AddLight(const plat::Light& light);
    void ApplyLights();
    int32_t GetLightCount() const { return lightCount; }
    const plat::Light& GetLight(int32_t index) const { return lights[static_cast<size_t>(index)]; }
    const plat::Light& GetLastDirectionalLight() const { return lastDirectionalLight; }

    void SetAmbient(uint32_t colour, float r, float g, float b);
    void SetFade(float t);
    void AddLine(uint32_t colour, const plat::Vector3& start, const plat::Vector3& end);
    // Screen position of a world point by the stored view-projection. A point at or behind
    // the eye is not on screen: false, and a position far outside the screen.
    bool ProjectToScreen(const plat::Vector3& point, plat::Vector3& screen) const;
    void DrawLoadingScreen(int32_t percent);

    void LoadSkyscape(int32_t number);
    // The sky's frame work; nothing without a sky.
    void UpdateSky(float frameStep);
    IPSky* GetSky() const { return sky.get(); }

    // The blur grid is the driver's: (columns + 1) x (rows + 1) vertices and as many
    // directions.
    void SetScreenGrid(CPScreenVertex* vertices, plat::Vector2* directions, int32_t columns,
                       int32_t rows);
    void UpdateScreenGrid(float viewFactor);
    const CPScreenVertex* GetGridVertices() const { return gridVertices; }
    const plat::Vector2* GetGridDirections() const { return gridDirections; }
    int32_t GetGridColumns() const { return gridColumns; }
    int32_t GetGridRows() const { return gridRows; }
    // The motion-blur request and the screen's effect alpha; an amount of 0 switches the
    // blur off whatever the flag says.
    void SetMotionBlurState(int32_t flag, float amount, uint8_t alpha);

    void AddToRenderQueue(int32_t key, CPRef object);
    // Files the camera under kDefaultCameraKey and keeps it until another replaces it.
    void SetDefaultCamera(std::unique_ptr<CPBaseCamera> camera);
    void SetQueueMatrix(int32_t key, const plat::Matrix& matrix);
    // Empties every slot that holds the object (a camera about to be destroyed).
    void ForgetQueuedObject(const IPObject* object);
    const std::map<int32_t, CPQueueSlot>& GetRenderQueue() const { return renderQueue; }
    std::map<int32_t, CPQueueSlot>& GetRenderQueue() { return renderQueue; }

    // The shared buffers of a static mesh, by name in any case; the data is read only when
    // the name is new. Null for a mesh without vertices (no empty buffers are made).
    std::shared_ptr<StaticGeometry> GetStaticGeometry(const std::string& name,
                                                      const CPVertex* vertices,
                                                      const uint16_t* indices, int32_t vertexCount,
                                                      int32_t indexCount);
    // Lets every cached mesh's buffers go; records still held keep their CPU copies.
    void ReleaseStaticGeometry();
    size_t GetStaticGeometryCount() const { return staticGeometry.size(); }

    // The level ground the shadows lie on; the physics world hands over its tables.
    void SetShadowGround(const CPGroundTriangles& ground) { shadowGround = ground; }
    const CPGroundTriangles& GetShadowGround() const { return shadowGround; }
    // Rebuilds a car's ground shadow: the shadow object's mesh becomes the ground triangles
    // the car's physics body touches, textured by the rectangle under the car.
    void ProjectShadow(CPRef shadow, const plat::Matrix& world, CPRef physicData);

    CPRef GetRenderList() const { return renderList; }
    CPRef GetStaticRenderList() const { return staticRenderList; }
    CPRef GetDefaultShadowMaterial() const { return defaultShadowMaterial; }
    void SetRenderList(CPRef list) { renderList = list; }
    void SetStaticRenderList(CPRef list) { staticRenderList = list; }
    void SetDefaultShadowMaterial(CPRef material) { defaultShadowMaterial = material; }

    const std::vector<CPVertex>& GetLines() const { return lines; }
    bool HasLines() const { return linesPresent; }
    void ClearLines();

    plat::Texture* GetLoadingBackground() const { return loadingBackground; }
    plat::Texture* GetLoadingBar() const { return loadingBar; }

    // Plain values that scripts, game code, the sky and the driver read and write.
    int32_t motionBlur = 0;
    float motionBlurAmount = 0.0f;
    float lightCoeff = 0.0f;
    uint8_t effectAlpha = 255;
    int32_t submittedObjects = 0;
    float fade = 0.0f;
    int32_t fadeMaximum = 0;
    uint32_t ambientColour = 0;
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float radialBlur = 0.0f;
    int32_t maxAnisotropy = 0;
    plat::Matrix viewProjection = plat::Matrix::Identity();
    uint32_t fogColour = 0;
    int32_t paramSelector = 0;

  private:
    CPQueueSlot& QueueSlot(int32_t key);
    void CreateStaticBuffers(StaticGeometry& record) const;
    plat::Texture* LoadScreenTexture(const char* fileName);
    void SetFilters(uint32_t sampler, uint32_t mag, uint32_t min, uint32_t mip);

    std::unordered_map<std::string, std::shared_ptr<StaticGeometry>> staticGeometry;
    CPGroundTriangles shadowGround;
    plat::Device* device = nullptr;
    CPRef defaultShadowMaterial;
    bool linesPresent = false;
    std::vector<CPVertex> lines;
    std::array<plat::Light, kMaxLights> lights{};
    int32_t lightCount = 0;
    std::unique_ptr<CPBaseCamera> screenCamera; // outlives the queue's reference to it
    std::unique_ptr<CPBaseCamera> defaultCamera; // the same
    std::map<int32_t, CPQueueSlot> renderQueue;
    CPRef renderList;
    CPRef staticRenderList;
    CPScreenVertex* gridVertices = nullptr;
    plat::Vector2* gridDirections = nullptr;
    int32_t gridColumns = 0;
    int32_t gridRows = 0;
    std::unique_ptr<IPSky> sky;
    plat::Light lastDirectionalLight{};
    plat::Texture* loadingBackground = nullptr;
    plat::Texture* loadingBar = nullptr;
};

// The single render manager, or null while none exists.
CPRender* GetRenderer();
