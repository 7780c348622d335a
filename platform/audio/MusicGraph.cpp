/*
 * Plays a music file in time only: RenderFile works out its length, and the position then follows
 * the millisecond clock while the state is Running. Nothing ticks in the background; Advance
 * brings the position up to date on demand, so Run, Pause, Stop and SetPosition call it first,
 * under the old state. RenderFile must succeed before any of these work, and Abort leads back to
 * the unrendered state.
 */
#include "platform/audio/MusicGraph.h"

#include "platform/audio/AudioResult.h"
#include "platform/audio/RiffFile.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/clock/Clock.h"
#include "platform/fs/Path.h"

#include <algorithm>
#include <optional>

namespace plat
{
namespace
{
// Shared by all graphs; each refused Create uses up one, after which creation succeeds again.
int refusedCreations = 0;

constexpr uint32_t kFourCCWave = MakeFourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFourCCFmt = MakeFourCC('f', 'm', 't', ' ');
constexpr uint32_t kFourCCData = MakeFourCC('d', 'a', 't', 'a');

// Length of a WAVE file from its header; the data counts only as far as the file holds it.
std::optional<uint32_t> WaveDuration(RiffFile& file)
{
    RiffChunk riff;
    RiffChunk format{kFourCCFmt};
    RiffChunk data{kFourCCData};
    uint8_t fields[16];
    if (!file.Descend(&riff, nullptr, 0) || !file.Descend(&format, &riff, kRiffFindChunk) ||
        format.size < 16 || file.Read(fields, 16) != 16)
        return std::nullopt;
    // Bytes 8 to 11 of a WAVE format chunk hold the average bytes per second, little-endian.
    const uint32_t bytesPerSecond = uint32_t(fields[8]) | uint32_t(fields[9]) << 8 |
                                    uint32_t(fields[10]) << 16 | uint32_t(fields[11]) << 24;
    // The search for the data restarts just past the WAVE form type, so it also finds a data chunk
    // that precedes the format chunk.
    if (bytesPerSecond == 0 || file.Seek(riff.dataOffset + 4, RiffSeek::Begin) < 0 ||
        !file.Descend(&data, &riff, kRiffFindChunk))
        return std::nullopt;
    // If the header claims 1,000,000 bytes but 176,400 are held, at 176,400 a second the length is
    // 1000 ms. The product is 64-bit because held * 1000 can exceed 32 bits.
    const uint64_t held = std::min<uint64_t>(data.size, file.Size() - data.dataOffset);
    return uint32_t(std::min<uint64_t>(held * 1000 / bytesPerSecond, UINT32_MAX));
}

bool LooksLikeWave(RiffFile& file)
{
    uint8_t head[12];
    const bool full = file.Read(head, 12) == 12;
    // WaveDuration has to start at the RIFF header, so the probe rewinds.
    file.Seek(0, RiffSeek::Begin);
    auto code = [&](int at)
    { return MakeFourCC(head[at], head[at + 1], head[at + 2], head[at + 3]); };
    return full && code(0) == kFourCCRiff && code(8) == kFourCCWave;
}
} // namespace

std::unique_ptr<MusicGraph> MusicGraph::Create()
{
    if (refusedCreations > 0)
    {
        --refusedCreations;
        return nullptr;
    }
    return std::unique_ptr<MusicGraph>(new MusicGraph);
}

void MusicGraph::RefuseCreations(int count)
{
    refusedCreations = count;
}

int32_t MusicGraph::RenderFile(const std::string& realPath)
{
    if (rendered)
        return kUnexpected;
    std::unique_ptr<RiffFile> file = RiffFile::OpenRead(realPath);
    if (!file)
        return kMusicFileNotFound;
    std::optional<uint32_t> length;
    // A file with a WAVE head that cannot be measured is refused, not sized as a compressed track.
    // For other files, 320,000 bytes at 16 a millisecond make 20,000 ms.
    if (LooksLikeWave(*file))
        length = WaveDuration(*file);
    else if (file->Size() > 0)
        length = uint32_t(std::min<uint64_t>(file->Size() / kCompressedBytesPerMs, UINT32_MAX));
    if (!length)
        return kMusicUnsupportedStream;
    duration = *length;
    position = 0;
    rendered = true;
    return kOk;
}

void MusicGraph::Advance()
{
    if (state != MusicState::Running)
        return;
    const uint32_t now = GetMilliseconds();
    // The unsigned difference stays right when the 32-bit tick wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms.
    position = uint32_t(std::min<uint64_t>(uint64_t(position) + (now - lastTick), duration));
    lastTick = now;
    if (position >= duration)
        completed = true;
}

int32_t MusicGraph::Run()
{
    if (!rendered)
        return kUnexpected;
    Advance();
    // Restarting the tick here keeps time spent paused or stopped out of the position.
    lastTick = GetMilliseconds();
    state = MusicState::Running;
    return kOk;
}

int32_t MusicGraph::Pause()
{
    if (!rendered)
        return kUnexpected;
    Advance();
    state = MusicState::Paused;
    return kOk;
}

int32_t MusicGraph::Stop()
{
    if (!rendered)
        return kUnexpected;
    // The position is kept, so a later Run carries on from it; starting over takes SetPosition(0).
    Advance();
    state = MusicState::Stopped;
    return kOk;
}

void MusicGraph::Abort()
{
    state = MusicState::Stopped;
    rendered = false;
    completed = false;
    completionTaken = false;
}

int32_t MusicGraph::SetVolume(int32_t hundredthsDb)
{
    if (!rendered)
        return kUnexpected;
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return kInvalidArg;
    volume = hundredthsDb;
    return kOk;
}

int32_t MusicGraph::GetVolume(int32_t* hundredthsDb) const
{
    if (!rendered)
        return kUnexpected;
    if (!hundredthsDb)
        return kInvalidArg;
    *hundredthsDb = volume;
    return kOk;
}

int32_t MusicGraph::SetPosition(uint32_t milliseconds)
{
    if (!rendered)
        return kUnexpected;
    if (milliseconds > duration)
        return kInvalidArg;
    Advance();
    position = milliseconds;
    lastTick = GetMilliseconds();
    // Seeking to the very end counts as completion, and any seek lets TakeCompletion report again.
    completed = position >= duration;
    completionTaken = false;
    return kOk;
}

uint32_t MusicGraph::GetPosition()
{
    Advance();
    return position;
}

bool MusicGraph::TakeCompletion()
{
    Advance();
    if (!completed || completionTaken)
        return false;
    // Reaching the end does not change the state, which stays Running; this flag is what keeps the
    // report from repeating.
    completionTaken = true;
    return true;
}
} // namespace plat
