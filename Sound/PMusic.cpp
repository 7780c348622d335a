#include "Sound/PMusic.h"

#include "Sound/PSoundErrors.h"
#include "Sound/PVolumeLaw.h"
#include "core/PResult.h"
#include "core/PTaskManager.h"
#include "platform/audio/AudioResult.h"
#include "platform/fs/Path.h"

namespace
{
constexpr const char* kMusicSource = "Sound/PMusic";
CPMusic* musicPlayer = nullptr;

// Length of a UTF-8 text in UTF-16 units: one per character, two beyond the basic plane.
size_t Utf16Length(const std::string& text)
{
    size_t units = 0;
    for (unsigned char c : text)
    {
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units;
    }
    return units;
}
} // namespace

CPMusic* GetMusicPlayer()
{
    return musicPlayer;
}

void SetMusicPlayer(CPMusic* music)
{
    musicPlayer = music;
}

CPMusic::~CPMusic()
{
    ReleaseGraph();
}

void CPMusic::ReleaseGraph()
{
    // Nothing to release before the first track.
    if (!graph)
        return;
    graph->Abort();
    graph.reset();
}

int32_t CPMusic::Play(const std::string& trackName, int32_t loopFlag)
{
    ReleaseGraph();
    playing = false;
    // The discarded track ends the run it belonged to, so the next start is not refused as
    // already running.
    if (IsRunning())
        IPProcess::Stop();
    name = trackName;
    const std::string path = "Data\\Music\\" + trackName;
    loop = loopFlag;

    graph = plat::MusicGraph::Create();
    if (!graph)
    {
        ReportSoundError(kMusicSource, __LINE__, plat::kNoInterface);
        return 0;
    }
    const int32_t rendered = Utf16Length(path) > kMusicPathLimit
                                 ? plat::kMusicFileNotFound
                                 : graph->RenderFile(plat::ResolvePath(path));
    if (Failed(rendered))
    {
        ReportSoundError(kMusicSource, __LINE__, rendered);
        return 0;
    }
    playing = true;
    SetVolume(volume);
    // Nobody starts a looping track (its script function does not), yet it must play and
    // come round again: the player runs itself as a process to watch for the end.
    if (loop)
        StartSelf();
    return rendered;
}

void CPMusic::StartSelf()
{
    if (CPTaskManager* tasks = GetTaskManager())
        tasks->AddTask(CPRef(this));
    else
        Start();
}

int32_t CPMusic::SetVolume(float newVolume)
{
    volume = newVolume;
    if (!graph || !graph->IsRendered())
        return 0;
    const int32_t set = graph->SetVolume(VolumeToAttenuation(volume));
    if (Failed(set))
    {
        ReportSoundError(kMusicSource, __LINE__, set);
        return 0;
    }
    return set;
}

bool CPMusic::Start()
{
    if (!IPProcess::Start())
        return false;
    if (graph && graph->IsRendered())
        graph->Run();
    return true;
}

void CPMusic::Suspend()
{
    if (graph && graph->IsRendered())
        graph->Pause();
}

int32_t CPMusic::Update()
{
    if (!graph || !graph->IsRendered() || !graph->TakeCompletion())
        return 0;
    if (loop)
        graph->SetPosition(0);
    else
        Stop();
    return 0;
}

void CPMusic::Resume()
{
    if (IsRunning() && graph && graph->IsRendered())
        graph->Run();
}

void CPMusic::Stop()
{
    IPProcess::Stop();
    if (graph && graph->IsRendered())
    {
        graph->Stop();
        graph->SetPosition(0);
    }
}
