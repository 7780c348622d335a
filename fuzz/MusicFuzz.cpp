// Music files as the playback graph renders them: a WAVE file's length comes from its header,
// any other file's from its size. The input is written to disk and rendered.
#include "fuzz/FuzzCheck.h"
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
    FuzzCheck(graph != nullptr);
    const int32_t rendered = graph->RenderFile(file.path);
    const bool wave = LooksLikeWave(data, size);
    if (!wave)
        FuzzCheck(size == 0 ? rendered == plat::kMusicUnsupportedStream
                            : rendered == plat::kOk &&
                                  graph->GetDuration() == size / plat::kCompressedBytesPerMs);
    if (rendered != plat::kOk)
    {
        FuzzCheck(!graph->IsRendered());
        return 0;
    }
    // At least one byte a second: the length cannot pass the file's size in milliseconds.
    const uint32_t duration = graph->GetDuration();
    FuzzCheck(uint64_t{duration} <= uint64_t{size} * 1000);
    FuzzCheck(graph->SetPosition(duration) == plat::kOk);
    if (duration < UINT32_MAX)
        FuzzCheck(graph->SetPosition(duration + 1) == plat::kInvalidArg);
    FuzzCheck(graph->Run() == plat::kOk);
    FuzzCheck(graph->GetPosition() <= duration);
    FuzzCheck(graph->TakeCompletion());
    return 0;
}
