#include "app/PHostEngine.h"

#include "DynamicSky/PSky.h"
#include "DynamicSky/PVertexDrawer.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PLevel.h"
#include "interface/PInterface.h"

CPHostEngine::CPHostEngine()
{
    // The game folder's settings, as the game reads them before anything else.
    config.Load("config.cfg");
    // The render and resource managers file themselves when constructed.
    SetCommandDispatcher(&dispatcher);
    SetTaskManager(&tasks);
    SetGlobalTimer(&timer);
    tasks.AddTask(&timer);
    render.SetDevice(&device);
    render.maxAnisotropy = int32_t(device.GetMaxAnisotropy());
    // The fade is an alpha byte.
    render.fadeMaximum = 255;
    render.InitScene();
    render.SetRenderList(&renderList);
    render.SetStaticRenderList(&staticRenderList);
    fonts.LoadFonts(CPFontManager::kFontsFile);
    SetAnimationCache(&animations);
    SetParticleManager(&particles);
    SetObjectPool(&pool);
    SetResourceLoader(&loader);
    // Burning objects take their flames from the particle manager's prototypes.
    CPGameObject::SetFlameSource([](int32_t index)
                                 { return GetParticleManager()->CloneEmitter(index); });
    // Levels get the full sky, drawn on the same device.
    GetVertexDrawer().SetDevice(&device);
    SetSkyFactory(&CPSky::Create);
    SetShotSoundLoader(&shotSoundLoader);
    SetSoundManager(&sound);
    SetMusicPlayer(&music);
    // No script chooses the player's car: the host's profile drives the levels' default model.
    gameData.currentCarModel = CPLevel::kDefaultCarModel;
    SetGameData(&gameData);
    SetEnemyTypeTable(&enemyTypes);
    SetVideoPlayer(&video);
    SetVideoPlayer1(&video1);
    SetPhysicWorld(&physics);
    tasks.AddTask(&physics);
    SetAIManager(&drivers);
    tasks.AddTask(&drivers);
    sound.SetSoundVolume(cfg::soundVolume);
    sound.SetMusicVolume(cfg::musicVolume);
    FrameStep = 0.0f;
    TotalTime = 0.0;
}

CPHostEngine::~CPHostEngine()
{
    // Interfaces made outside a run live until the engine goes.
    DeleteAllInterfaces();
    SetSkyFactory(nullptr);
    GetVertexDrawer().SetDevice(nullptr);
    render.SetRenderList(nullptr);
    render.SetStaticRenderList(nullptr);
    SetGameData(nullptr);
    SetEnemyTypeTable(nullptr);
    SetVideoPlayer1(nullptr);
    SetVideoPlayer(nullptr);
    // The level's cars let go of their sounds while the sound manager still exists.
    physics.Destroy();
    SetPhysicWorld(nullptr);
    SetAIManager(nullptr);
    SetMusicPlayer(nullptr);
    SetSoundManager(nullptr);
    SetShotSoundLoader(nullptr);
    CPGameObject::SetFlameSource(nullptr);
    SetResourceLoader(nullptr);
    SetObjectPool(nullptr);
    SetParticleManager(nullptr);
    SetAnimationCache(nullptr);
    SetGlobalTimer(nullptr);
    SetTaskManager(nullptr);
    SetCommandDispatcher(nullptr);
}
