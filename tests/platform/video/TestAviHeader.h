#pragma once

// Changes the sound stream's header in an AVI file the test writer made, to the values other
// writers store and FFmpeg's muxer never does: VBR MP3 declared as a byte stream of its average
// rate, or a stream rate a little off its samples'. The file is read chunk by chunk and field by
// field, little-endian.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace videotest
{

class AviFile
{
  public:
    bool Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return in.good() || in.eof() ? FindSound() : false;
    }

    bool Save(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return static_cast<bool>(out.flush());
    }

    // The sound stream's 'strh' fields.
    uint32_t Scale() const { return Read32(strh + 20); }
    uint32_t Rate() const { return Read32(strh + 24); }
    uint32_t Length() const { return Read32(strh + 32); }
    uint32_t SampleSize() const { return Read32(strh + 44); }
    void SetScale(uint32_t v) { Write32(strh + 20, v); }
    void SetRate(uint32_t v) { Write32(strh + 24, v); }
    void SetLength(uint32_t v) { Write32(strh + 32, v); }
    void SetSampleSize(uint32_t v) { Write32(strh + 44, v); }
    // Its 'strf' wave format's fields.
    void SetAvgBytesPerSec(uint32_t v) { Write32(strf + 8, v); }
    void SetBlockAlign(uint16_t v) { Write16(strf + 12, v); }

    // The bytes of the sound's chunks in 'movi'.
    uint64_t SoundBytes() const { return soundBytes; }

  private:
    uint32_t Read32(size_t at) const
    {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    }
    void Write16(size_t at, uint16_t v)
    {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Write32(size_t at, uint32_t v)
    {
        Write16(at, static_cast<uint16_t>(v));
        Write16(at + 2, static_cast<uint16_t>(v >> 16));
    }
    bool Is(size_t at, const char* fourCc) const
    {
        return at + 4 <= bytes.size() && std::memcmp(&bytes[at], fourCc, 4) == 0;
    }

    // Walks the chunks from `at` to `end`: into 'hdrl', its 'strl' lists and 'movi'.
    void Walk(size_t at, size_t end, int& streams)
    {
        while (at + 8 <= end)
        {
            const size_t size = Read32(at + 4);
            const size_t next = at + 8 + size + (size & 1);
            if (size > end - at - 8)
                return;
            if (Is(at, "LIST") && size >= 4)
            {
                const bool stream = Is(at + 8, "strl");
                Walk(at + 12, at + 8 + size, streams);
                streams += stream ? 1 : 0;
            }
            else if (Is(at, "strh") && size >= 48 && Is(at + 8, "auds") && strh == 0)
            {
                strh = at + 8;
                soundStream = streams;
            }
            else if (Is(at, "strf") && size >= 16 && strh != 0 && strf == 0 &&
                     streams == soundStream)
                strf = at + 8;
            else if (soundStream >= 0 && size > 0 && IsSoundChunk(at))
                soundBytes += size;
            at = next;
        }
    }

    // 'NNwb', NN the sound stream's number.
    bool IsSoundChunk(size_t at) const
    {
        const char id[5] = {static_cast<char>('0' + soundStream / 10),
                            static_cast<char>('0' + soundStream % 10), 'w', 'b', 0};
        return Is(at, id);
    }

    bool FindSound()
    {
        if (bytes.size() < 12 || !Is(0, "RIFF") || !Is(8, "AVI "))
            return false;
        int streams = 0;
        Walk(12, bytes.size(), streams);
        return strh != 0 && strf != 0;
    }

    std::vector<uint8_t> bytes;
    size_t strh = 0;
    size_t strf = 0;
    int soundStream = -1;
    uint64_t soundBytes = 0;
};

// Declares the sound as a byte stream of `factor` times its average rate over `seconds`, as older
// AVI writers store VBR MP3: each chunk is then timed by the bytes before it.
inline bool DeclareSoundAsByteStream(const std::string& path, double seconds, double factor = 1.0)
{
    AviFile file;
    if (!file.Load(path) || seconds <= 0.0 || file.SoundBytes() == 0)
        return false;
    const auto rate =
        static_cast<uint32_t>(std::lround(double(file.SoundBytes()) / seconds * factor));
    file.SetScale(1);
    file.SetRate(rate);
    file.SetSampleSize(1);
    file.SetLength(static_cast<uint32_t>(file.SoundBytes()));
    file.SetBlockAlign(1);
    file.SetAvgBytesPerSec(rate);
    return file.Save(path);
}

// The sound stream's rate (dwRate) times `factor`, its samples' rate left as it is.
inline bool ScaleSoundStreamRate(const std::string& path, double factor)
{
    AviFile file;
    if (!file.Load(path))
        return false;
    file.SetRate(static_cast<uint32_t>(std::lround(file.Rate() * factor)));
    return file.Save(path);
}

} // namespace videotest
