#pragma once

#include "Render/PAVIPlayer.h"
#include "Render/PAnimationCache.h"
#include "Render/PEffectManager.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterialManager.h"
#include "Render/PParticleManager.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PResourceLoader.h"
#include "Render/PTextureManager.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundLoader.h"
#include "Sound/PSoundManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PConfig.h"
#include "core/PGlobalTimer.h"
#include "core/PObjectPool.h"
#include "core/PTaskManager.h"
#include "game/PAIManager.h"
#include "game/PEnemyTypeTable.h"
#include "game/PGameData.h"
#include "game/PPhysicWorld.h"
#include "interface/PFontManager.h"
#include "interface/PInputManager.h"
#include "platform/audio/SoundDevice.h"
#include "platform/gfx/Device.h"

// The engine's global objects as a headless driver makes them, over the stand-in device
// and sound layers. They are the engine's globals while this lives.
class CPHostEngine
{
  public:
    static constexpr int32_t kRingPairs = 2;
    static constexpr int32_t kRingIndices = 3 * kMaxIndexedVertices;

    CPHostEngine();
    ~CPHostEngine();
    CPHostEngine(const CPHostEngine&) = delete;
    CPHostEngine& operator=(const CPHostEngine&) = delete;

    CPConfig config; // first: the other objects read the settings it loads
    CPCommandDispatcher dispatcher;
    CPTaskManager tasks;
    CPGlobalTimer timer; // runs from the start; scripts stop and start it
    plat::Device device;
    CPRender render;
    CPTextureManager textures;
    CPEffectManager effects;
    CPMaterialManager materials;
    CPFontManager fonts; // after the materials its fonts hold
    CPInputManager input;
    CPAnimationCache animations;
    CPParticleManager particles;
    CPObjectPool pool;
    // The frame's render list and the static render list, each with its ring of buffers.
    CPIVertexBuffer ring{&device, kRingPairs, kMaxIndexedVertices, kRingIndices};
    CPIVertexBuffer staticRing{&device, 1, kMaxIndexedVertices, kRingIndices};
    CPRenderList renderList{&ring};
    CPRenderList staticRenderList{&staticRing};
    CPResourceLoader loader;
    plat::SoundDevice soundDevice;
    CPSoundLoader soundLoader{&soundDevice};
    CPSoundLoader shotSoundLoader{&soundDevice};
    CPSoundManager sound{&soundLoader};
    CPMusic music;
    CPGameData gameData;
    CPEnemyTypeTable enemyTypes;
    CPAVIPlayer video{&soundDevice, kFirstVideoPlayer};
    CPAVIPlayer video1{&soundDevice, kSecondVideoPlayer};
    CPPhysicWorld physics; // stepped as a process; a level gives it its simulator
    CPAIManager drivers;   // ahead of the physics: the computer cars' throttle and steering
};
