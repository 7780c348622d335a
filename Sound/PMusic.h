#pragma once

#include "core/PProcess.h"
#include "platform/audio/MusicGraph.h"

#include <cstdint>
#include <memory>
#include <string>

// The music player: one track from "Data\Music" at a time. Play prepares a track; the process
// start runs it (a looping track starts itself), each step watches for its end (starting it
// again when looping) and the process stop ends it.
class CPMusic : public IPProcess
{
  public:
    CPMusic() = default;
    ~CPMusic() override;

    int32_t GetByteSize() const override { return 48; }
    std::string GetTypeName() const override { return "CPMusic"; }

    // The render result on success, 0 on any failure; the name is kept either way.
    int32_t Play(const std::string& name, int32_t loop);
    void ReleaseGraph();
    int32_t SetVolume(float volume);

    bool Start() override;
    void Suspend() override;
    int32_t Update() override;
    void Resume() override;
    void Stop() override;
    int32_t GetStatus() const override { return 0; }

    const std::string& GetName() const { return name; }
    int32_t GetLoop() const { return loop; }
    bool IsPlaying() const { return playing; }
    float GetVolume() const { return volume; }
    plat::MusicGraph* GetGraph() const { return graph.get(); }

  private:
    void StartSelf();

    std::unique_ptr<plat::MusicGraph> graph;
    int32_t loop = 0;
    std::string name;
    bool playing = false;
    float volume = 0.0f;
};

// Paths of more UTF-16 units than this do not fit the player's path buffer.
constexpr size_t kMusicPathLimit = 259;

// The one music player, made by the driver; null until then.
CPMusic* GetMusicPlayer();
void SetMusicPlayer(CPMusic* music);
