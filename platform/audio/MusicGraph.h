#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat
{
enum class MusicState
{
    Stopped,
    Paused,
    Running
};

// Bytes a millisecond of a compressed track is taken to last (128 kbit/s), since the stand-in
// does not decode anything but WAVE headers.
constexpr uint32_t kCompressedBytesPerMs = 16;

// Playback graph for one music file. It renders a file by reading enough of it to know its
// length (a WAVE file from its header, anything else from its size at 128 kbit/s), then plays,
// pauses and stops on the platform clock and reports the end once. No audio output is opened.
class MusicGraph
{
  public:
    // Null when the stand-in is told to refuse creation.
    static std::unique_ptr<MusicGraph> Create();
    static void RefuseCreations(int count);

    int32_t RenderFile(const std::string& realPath);
    int32_t Run();
    int32_t Pause();
    int32_t Stop();
    // Ends whatever the graph was doing; it must be rendered again before it plays.
    void Abort();

    int32_t SetVolume(int32_t hundredthsDb);
    int32_t GetVolume(int32_t* hundredthsDb) const;
    int32_t SetPosition(uint32_t milliseconds);
    uint32_t GetPosition();
    uint32_t GetDuration() const { return duration; }
    MusicState State() const { return state; }
    bool IsRendered() const { return rendered; }
    // True once each time playback reaches the end of the file.
    bool TakeCompletion();

  private:
    MusicGraph() = default;
    void Advance();

    bool rendered = false;
    MusicState state = MusicState::Stopped;
    uint32_t duration = 0;
    uint32_t position = 0;
    uint32_t lastTick = 0;
    bool completed = false;
    bool completionTaken = false;
    int32_t volume = 0;
};
} // namespace plat
