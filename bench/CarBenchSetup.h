// What the benchmarks that drive cars stand on: a square ground of triangles for the physics
// world's grid, and cars built as the level loader builds them (a box body, four wheel objects,
// the physics description) and put into the world.
#pragma once

#include "Render/PVertex.h"
#include "core/PGameObject.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace carbench
{

inline constexpr float kCarMass = 20.0f;
inline const char* const kCarXml = R"(<physics>
  <geometry><wheels count="4" x="0.1" y="0" length="1.5" radius="0.5"/></geometry>
  <params><wheels spring1="300" spring2="300" damping="60"/>
    <friction front="40" back="80" slide="0.9"/><acceleration front="20" back="10"/></params>
</physics>)";
inline const plat::Vector3 kWheels[4] = {
    {-0.8f, -1.5f, 0}, {0.8f, -1.5f, 0}, {-0.8f, 1.5f, 0}, {0.8f, 1.5f, 0}};

// quads x quads squares of the given size from (low, low), two triangles each, at the height
// the function gives (flat without one).
struct Ground
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    Ground(int quads, float quadSize, float low, float (*height)(float, float) = nullptr)
    {
        for (int j = 0; j <= quads; ++j)
            for (int i = 0; i <= quads; ++i)
            {
                CPVertex v;
                const float x = low + quadSize * i;
                const float y = low + quadSize * j;
                v.position = {x, y, height ? height(x, y) : 0.0f};
                vertices.push_back(v);
            }
        for (int j = 0; j < quads; ++j)
            for (int i = 0; i < quads; ++i)
            {
                const auto a = uint16_t(j * (quads + 1) + i);
                const auto c = uint16_t(a + quads + 1);
                indices.insert(indices.end(),
                               {a, uint16_t(a + 1), uint16_t(c + 1), a, uint16_t(c + 1), c});
            }
    }

    void BuildGrid(CPPhysicWorld& world) const
    {
        world.BuildGroundGrid(vertices.data(), int32_t(vertices.size()), indices.data(),
                              int32_t(indices.size()), plat::Matrix::Identity());
    }
};

// The cars and their wheel objects; the cars own their physics data.
struct Garage
{
    std::vector<std::unique_ptr<CPPlayer>> cars;
    std::vector<std::unique_ptr<CPGameObject>> wheels;

    // A 2 x 4 x 1 box of kCarMass on four wheels, standing at `place`.
    CPPlayer& MakeCar(const plat::Vector3& place, const plat::Quaternion& rotation)
    {
        cars.push_back(std::make_unique<CPPlayer>());
        CPPlayer& car = *cars.back();
        auto* data = new CPPhysicData(&car); // the car owns it
        data->SetBoxMass(1.0f, 2.0f, 4.0f, kCarMass);
        data->AddBoxGeometry({}, {0, 0, 0, 1}, 2.0f, 1.0f, 4.0f, kCarMass);
        car.SetPhysicData(CPRef(data));
        for (int w = 0; w < 4; ++w)
        {
            wheels.push_back(std::make_unique<CPGameObject>("w" + std::to_string(w)));
            wheels.back()->SetPosition(kWheels[w]);
            car.AddChild(CPRef(wheels.back().get()));
        }
        car.GetDescription().Parse(kCarXml);
        car.SetPosition(place);
        car.SetRotation(rotation);
        return car;
    }
};

// Activates the car in the world, attaches it as a body and builds its car controller.
inline void PutIntoWorld(CPPhysicWorld& world, CPPlayer& car)
{
    world.Activate(CPRef(&car));
    world.AttachObject(CPRef(&car), 1, 1);
    world.CreateCar(CPRef(&car), 0);
}

} // namespace carbench
