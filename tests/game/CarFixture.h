/*
 * Sets up the surroundings a car needs in a test and builds cars in them. SetUp points the global
 * sound, physics and particle managers at the fixture's own members and lays the ground. A test
 * then calls BuildCar for a participant with its body, wheels and lights, Attach to put it into
 * the physics world, and Step to let simulated time pass. The recorders keep what the game code
 * sends them, so a test can look at dents and emissions afterwards. TearDown takes everything
 * apart again, starting with the world.
 */
#pragma once

#include "../Sound/SoundTestSupport.h"
#include "Render/PParticleManager.h"
#include "Render/PRender.h"
#include "Sound/PSoundLoader.h"
#include "Sound/PSoundManager.h"
#include "core/PDrawable.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PEffectBudget.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"
#include "platform/audio/SoundDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cartest
{
using plat::Quaternion;
using plat::Vector3;

// A description as the cars' XML files give it.
inline const char* kCarXml = R"(<physics debug="false">
  <geometry><wheels count="4" x="0.1" y="0" length="1.5" radius="0.5" fixed="none"/></geometry>
  <params>
    <wheels spring1="140" spring2="150" damping="15"/>
    <speed max_front_speed="35" max_rear_speed="12" angle="45"/>
    <friction front="100" back="240" slide="0.9"/>
    <acceleration front="20" back="10" brake="90" accel_front="1.5" accel_back="2"
                  speed_front="3" speed_back="4"/>
    <inertion yaw="0.2" pitch="0.1"/>
  </params>
</physics>
<camera fov_div="1.25"/>
<render><shadow name="jeep_shadow.tga"/></render>)";

// Records dents so that tests see the collision handler reach the car's mesh.
struct DentRecorder : IPObject, IPDrawable
{
    struct Dent
    {
        Vector3 point;
        Vector3 direction;
        float amount;
    };
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "DentRecorder"; }
    CPRef CloneFor(CPGameObject*) const override { return CPRef(); }
    void Deform(const Vector3& point, const Vector3& direction, float amount) override
    {
        dents.push_back({point, direction, amount});
    }
    std::vector<Dent> dents;
};

// An emitter type that only notes the emissions it is given.
struct EmissionRecorder : IPObject, IPParticleEmitter
{
    EmissionRecorder(std::string typeName, std::vector<std::string>& log)
        : name(std::move(typeName)), emitted(log)
    {
    }
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "EmissionRecorder"; }
    // The record itself is dropped; only the type name is kept, so the list gives the order and
    // number of emissions per type but not where they happened.
    void AddParticle(const CPParticleRecord&) override { emitted.push_back(name); }
    void Reset() override {}
    std::string name;
    // A reference to a list owned elsewhere, which must outlive the recorder; several recorders
    // can share it.
    std::vector<std::string>& emitted;
};

// Flat ground at z = 0 from -60 to 60 in quads of 5, two triangles each.
struct GroundMesh
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    explicit GroundMesh(int quads = 24, float size = 5.0f, float low = -60.0f)
    {
        for (int j = 0; j <= quads; ++j)
            for (int i = 0; i <= quads; ++i)
            {
                CPVertex v;
                // Vertices are stored row by row along x. With the defaults there are 25 x 25 =
                // 625 of them, and the last lies at -60 + 5 * 24 = 60 on both axes.
                v.position = {low + size * i, low + size * j, 0.0f};
                vertices.push_back(v);
            }
        for (int j = 0; j < quads; ++j)
            for (int i = 0; i < quads; ++i)
            {
                // The quad's corners are a, b to its right, c above a, and c + 1 opposite a. For i
                // = 2, j = 1 and 24 quads, a = 1 * 25 + 2 = 27, b = 28 and c = 52, giving
                // triangles 27, 28, 53 and 27, 53, 52, both counter-clockwise seen from above. The
                // indices are 16 bits wide, so quads must not exceed 255, which gives 256 x 256
                // vertices.
                const uint16_t a = uint16_t(j * (quads + 1) + i);
                const uint16_t b = uint16_t(a + 1);
                const uint16_t c = uint16_t(a + quads + 1);
                indices.insert(indices.end(), {a, b, uint16_t(c + 1), a, uint16_t(c + 1), c});
            }
    }
};

// A game folder with the car sounds, the sound manager, a physics world with a flat ground,
// and helpers that build cars from object trees as the loader gives them.
class CarTest : public soundtest::GameFolderTest
{
  protected:
    void SetUp() override
    {
        soundtest::GameFolderTest::SetUp();
        cfg::ResetToDefaults();
        for (const char* name : {"main.wav", "vizg.wav", "nitro.wav", "slam.wav"})
            soundtest::WriteFile(folder / "Data" / "Sounds" / name,
                                 soundtest::SimpleWave(1, 8000, 8, soundtest::Ramp(800)));
        // These globals hold plain addresses of fixture members, so TearDown has to clear them
        // before the fixture is destroyed.
        SetSoundManager(&sounds);
        SetPhysicWorld(&world);
        SetParticleManager(&particles);
        for (const char* type : {"iskra", "pil_"})
            particles.AddEmitterType(type, CPRef(new EmissionRecorder(type, emitted)));
        FrameStep = 1.0f / 60.0f;
        // The serial moves on and is not reset, so the test does not begin on the number the
        // previous one ended with.
        ++FrameSerial;
        CPEffectBudget::Reset();
        world.BuildGroundGrid(ground.vertices.data(), int32_t(ground.vertices.size()),
                              ground.indices.data(), int32_t(ground.indices.size()),
                              plat::Matrix::Identity());
        world.Create();
    }

    void TearDown() override
    {
        // The world goes first, while the cars given to it still exist. The vectors below delete
        // their objects outright, whatever references are still held.
        world.Destroy();
        players.clear();
        parts.clear();
        SetParticleManager(nullptr);
        SetPhysicWorld(nullptr);
        SetSoundManager(nullptr);
        cfg::ResetToDefaults();
        soundtest::GameFolderTest::TearDown();
    }

    // A participant with a 2 x 4 x 1 body of the given mass, wheels w0..w3 at the corners,
    // the four light parts and the description, standing at the given place.
    CPPlayer* BuildCar(const Vector3& at, const char* xml = kCarXml, float mass = 10.0f,
                       int wheels = 4, bool lights = true)
    {
        players.push_back(std::make_unique<CPPlayer>());
        CPPlayer* car = players.back().get();
        auto* data = new CPPhysicData(car); // the object owns its data and its mesh
        data->SetBoxMass(1.0f, 2.0f, 4.0f, mass);
        data->AddBoxGeometry({}, {0, 0, 0, 1}, 2.0f, 1.0f, 4.0f, mass);
        car->SetPhysicData(CPRef(data));
        auto* mesh = new DentRecorder;
        car->SetDrawable(CPRef(mesh), CPGameObject::kMeshNode);
        // Wheels w0 and w1 sit at y = -1.5, the front, because a car's forward axis is -y; w2 and
        // w3 are at the rear.
        const Vector3 corners[4] = {
            {-0.8f, -1.5f, 0}, {0.8f, -1.5f, 0}, {-0.8f, 1.5f, 0}, {0.8f, 1.5f, 0}};
        // Beyond four wheels the corners repeat, so w4 lands on the place of w0.
        for (int i = 0; i < wheels; ++i)
            AddPart(*car, "w" + std::to_string(i), corners[i % 4]);
        if (lights)
            for (const char* name : {"stoplights", "stoplights2", "backlights", "backlights2"})
                AddPart(*car, name, {});
        car->GetDescription().Parse(xml);
        car->SetPosition(at);
        car->SetRotation({0, 0, 0, 1});
        return car;
    }

    CPGameObject* AddPart(CPGameObject& parent, const std::string& name, const Vector3& at)
    {
        // The fixture owns the part and the parent only receives a reference. The returned pointer
        // stays good while the vector grows, since only the unique_ptrs move, and ends when
        // TearDown clears the list.
        parts.push_back(std::make_unique<CPGameObject>(name));
        parts.back()->SetPosition(at);
        parent.AddChild(CPRef(parts.back().get()));
        return parts.back().get();
    }

    // The level loader's steps for one car.
    CPCar* Attach(CPPlayer* car, uint8_t sound = 0)
    {
        // The participant must come from BuildCar with its physics data and description already
        // set; the car object is fetched only after CreateCar has run.
        world.Activate(CPRef(car));
        world.AttachObject(CPRef(car), 1, 1);
        world.CreateCar(CPRef(car), sound);
        return car->GetCarObject();
    }

    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            ++FrameSerial;
            // Drives the simulator directly and not through the world's Update. Each step is 1/60
            // s, so Step(30) is half a second of simulated time.
            world.GetSimulator()->Advance(1.0f / 60.0f);
        }
    }

    static CPPhysicData* DataOf(const CPGameObject* object)
    {
        // The result is null when the object has no physics data or data of another type, so a
        // test that needs it should check first.
        return dynamic_cast<CPPhysicData*>(object->GetPhysicData().Get());
    }
    static DentRecorder* DentsOf(const CPGameObject* object)
    {
        return dynamic_cast<DentRecorder*>(object->GetDrawable().Get());
    }

    // Declaration order matters here: the loader takes the device's address and the sound manager
    // takes the loader's, and destruction runs the other way round.
    plat::SoundDevice soundDevice;
    CPSoundLoader soundLoader{&soundDevice};
    CPSoundManager sounds{&soundLoader};
    CPRender render;
    // Declared before the particle manager so that it is destroyed after it; the registered
    // emitters refer to this list.
    std::vector<std::string> emitted;
    CPParticleManager particles;
    GroundMesh ground;
    CPPhysicWorld world;
    std::vector<std::unique_ptr<CPPlayer>> players;
    std::vector<std::unique_ptr<CPGameObject>> parts;
};
} // namespace cartest
