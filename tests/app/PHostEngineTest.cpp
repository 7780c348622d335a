#include "app/PHostEngine.h"

#include "Render/PTexture.h"
#include "Sound/NSound.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PPhysicData.h"
#include "game/PPlayer.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/video/TestVideoFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The host reads the game folder's config.cfg before it makes anything that reads settings,
// and puts the live sounds and the music at the configured volumes.
TEST(HostEngine, ReadsTheGameFoldersSettingsFirst)
{
    TempFolder folder;
    folder.Write("config.cfg", "screenWidth=1024\nsoundVolume=0.25\nmusicVolume=0.75\n");
    const auto previous = std::filesystem::current_path();
    const float previousVolume = GetAllSoundsVolume();
    std::filesystem::current_path(folder.Path(""));
    {
        CPHostEngine engine;
        EXPECT_EQ(cfg::screenWidth, 1024);
        EXPECT_FLOAT_EQ(GetAllSoundsVolume(), 0.25f);
        EXPECT_FLOAT_EQ(cfg::musicVolume, 0.75f);
    }
    std::filesystem::current_path(previous);
    SetAllSoundsVolume(previousVolume);
    cfg::ResetToDefaults();
}

// Scripts reach the game data through its global while the host lives, and never after.
TEST(HostEngine, MakesTheGameDataGlobal)
{
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path(""));
    {
        CPHostEngine engine;
        EXPECT_EQ(GetGameData(), &engine.gameData);
    }
    EXPECT_EQ(GetGameData(), nullptr);
    std::filesystem::current_path(previous);
    cfg::ResetToDefaults();
}

// Both video players are the engine's, playing onto its texture manager and sound device.
TEST(HostEngine, MakesBothVideoPlayers)
{
    TempFolder folder;
    videotest::VideoSpec spec;
    spec.colours = {{255, 0, 0}};
    spec.soundRate = 8000;
    std::filesystem::create_directories(folder.Path("Data/Video"));
    ASSERT_TRUE(videotest::WriteVideo(folder.Path("Data/Video/intro.avi"), spec));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path(""));
    {
        CPHostEngine engine;
        EXPECT_EQ(GetVideoPlayer(), &engine.video);
        EXPECT_EQ(GetVideoPlayer1(), &engine.video1);
        ASSERT_EQ(engine.video.Play("intro.avi", false), 0);
        ASSERT_EQ(engine.video1.Play("intro.avi"), 0);
        EXPECT_EQ(engine.textures.FindTexture("video")->GetTexture(),
                  engine.video.GetVideoTexture());
        EXPECT_EQ(engine.textures.FindTexture("video1")->GetTexture(),
                  engine.video1.GetVideoTexture());
        EXPECT_EQ(engine.video.GetDevice(), &engine.device);
        EXPECT_NE(engine.video.GetSoundStream(), nullptr);
        EXPECT_NE(engine.video1.GetSoundStream(), nullptr);
    }
    EXPECT_EQ(GetVideoPlayer(), nullptr);
    EXPECT_EQ(GetVideoPlayer1(), nullptr);
    std::filesystem::current_path(previous);
    cfg::ResetToDefaults();
}

// The host's physics world runs among the processes at 400 and steps a level's simulator in
// fixed steps of 1/60 s: a car on a ground mesh drives as the frames run.
TEST(HostEngine, StepsThePhysicsWorldAsAProcess)
{
    auto engine = std::make_unique<CPHostEngine>();
    ASSERT_EQ(GetPhysicWorld(), &engine->physics);
    const std::vector<IPProcess*> processes = engine->tasks.GetProcesses();
    ASSERT_NE(std::find(processes.begin(), processes.end(), &engine->physics), processes.end());
    EXPECT_EQ(engine->physics.GetPriority(), 400);
    // The computer drivers decide ahead of the physics.
    ASSERT_EQ(GetAIManager(), &engine->drivers);
    EXPECT_LT(std::find(processes.begin(), processes.end(), &engine->drivers),
              std::find(processes.begin(), processes.end(), &engine->physics));

    std::vector<CPVertex> vertices(4);
    vertices[0].position = {-50, -50, 0};
    vertices[1].position = {50, -50, 0};
    vertices[2].position = {50, 50, 0};
    vertices[3].position = {-50, 50, 0};
    const std::vector<uint16_t> indices{0, 1, 2, 0, 2, 3};
    engine->physics.BuildGroundGrid(vertices.data(), 4, indices.data(), 6,
                                    plat::Matrix::Identity());
    engine->physics.Create();

    // The parts outlive the car that points at them.
    std::vector<std::unique_ptr<CPGameObject>> wheels;
    CPPlayer car;
    auto* data = new CPPhysicData(&car); // the car owns it
    data->SetBoxMass(1, 2, 4, 20);
    data->AddBoxGeometry({}, {0, 0, 0, 1}, 2, 1, 4, 20);
    car.SetPhysicData(CPRef(data));
    const plat::Vector3 at[4] = {
        {-0.8f, -1.5f, 0}, {0.8f, -1.5f, 0}, {-0.8f, 1.5f, 0}, {0.8f, 1.5f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        wheels.push_back(std::make_unique<CPGameObject>("w" + std::to_string(i)));
        wheels.back()->SetPosition(at[i]);
        car.AddChild(CPRef(wheels.back().get()));
    }
    car.GetDescription().Parse(
        R"(<physics><params><wheels spring1="300" spring2="300" damping="60"/>
        <friction front="40" back="80"/><acceleration front="20"/></params></physics>)");
    car.SetPosition({0, 20, 1.4f});
    engine->physics.AttachObject(CPRef(&car), 1, 1);
    engine->physics.CreateCar(CPRef(&car), 0);
    engine->physics.SetCarInput(CPRef(&car), 1.0f, 0.0f);

    for (int frame = 0; frame < 60; ++frame)
    {
        FrameStep = 1.0f / 30.0f; // two physics steps a frame
        ++FrameSerial;
        engine->tasks.RunFrame();
    }
    EXPECT_LT(data->rigidBody->GetPos().y, 15.0f);
    EXPECT_GT(data->rigidBody->GetPos().z, 1.0f);
    engine->physics.Destroy();
    FrameStep = 0.0f;
}
