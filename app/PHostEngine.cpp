#include "app/PHostEngine.h"

#include "core/PTime.h"

CPHostEngine::CPHostEngine()
{
    // The render and resource managers file themselves when constructed.
    SetCommandDispatcher(&dispatcher);
    SetTaskManager(&tasks);
    render.SetDevice(&device);
    render.InitScene();
    SetShotSoundLoader(&shotSoundLoader);
    SetSoundManager(&sound);
    SetMusicPlayer(&music);
    FrameStep = 0.0f;
    TotalTime = 0.0;
}

CPHostEngine::~CPHostEngine()
{
    SetMusicPlayer(nullptr);
    SetSoundManager(nullptr);
    SetShotSoundLoader(nullptr);
    SetTaskManager(nullptr);
    SetCommandDispatcher(nullptr);
}
