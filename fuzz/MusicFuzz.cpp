// Music files as the playback graph renders them: a WAVE file's length comes from its header,
// any other file's from its size. The input is written to disk and rendered.
#include "fuzz/FuzzTempFile.h"
#include "platform/audio/AudioResult.h"
#include "platform/audio/MusicGraph.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool LooksLikeWave(const uint8_t* data, size_t size)
{
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFile file("music");
    if (!file.Write(data, size))
        return 0;

    std::unique_ptr<plat::MusicGraph> graph = plat::MusicGraph::Create();
    Check(graph != nullptr);
    const int32_t rendered = graph->RenderFile(file.path);
    const bool wave = LooksLikeWave(data, size);
    if (!wave)
        Check(size == 0 ? rendered == plat::kMusicUnsupportedStream
                        : rendered == plat::kOk &&
                              graph->GetDuration() == size / plat::kCompressedBytesPerMs);
    if (rendered != plat::kOk)
    {
        Check(!graph->IsRendered());
        return 0;
    }
    // At least one byte a second: the length cannot pass the file's size in milliseconds.
    const uint32_t duration = graph->GetDuration();
    Check(uint64_t{duration} <= uint64_t{size} * 1000);
    Check(graph->SetPosition(duration) == plat::kOk);
    if (duration < UINT32_MAX)
        Check(graph->SetPosition(duration + 1) == plat::kInvalidArg);
    Check(graph->Run() == plat::kOk);
    Check(graph->GetPosition() <= duration);
    Check(graph->TakeCompletion());
    return 0;
}
