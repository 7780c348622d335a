/*
 * Builds whole video files in memory from the spec alone, so equal specs give equal bytes. An AVI
 * is nested from the inside out, because a chunk's size stands before its body: headers first,
 * then the picture and sound chunks with an index grown beside them, then one RIFF chunk round it
 * all. The YUV4MPEG2 stream needs no sizes or index, just a text header and raw planes. Both take
 * their moving picture from the same pattern function.
 */
#include "writers/PVideoWriter.h"

#include <algorithm>
#include <cstdint>

namespace videowriter
{
namespace
{
constexpr uint32_t kAviHasIndex = 0x10;
constexpr uint32_t kIndexKeyFrame = 0x10;
constexpr uint16_t kSampleBytes = 2;

void Put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// A chunk: its code, its size and its body, padded to an even length.
std::string Chunk(const char* code, const std::string& body)
{
    std::string out(code, 4);
    // The size leaves out the padding byte: a body of 3 bytes is stored with size 3 but takes 12
    // bytes in all.
    Put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0)
        out += '\0';
    return out;
}

std::string List(const char* type, const std::string& body)
{
    // The four type characters belong to the body, so the list's size counts them.
    return Chunk("LIST", std::string(type, 4) + body);
}

uint8_t PatternValue(uint32_t a, uint32_t b, uint32_t frame)
{
    // The cast keeps the low byte, so the pattern wraps: a = 15, b = 4, frame = 1 gives 296,
    // stored as 40.
    return static_cast<uint8_t>(a * 16 + b * 4 + frame * 40);
}

uint32_t PictureRowBytes(const CPVideoFileSpec& spec)
{
    // Bitmap rows fill up to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    return (spec.width * 3 + 3) / 4 * 4;
}

// Bottom-up rows of blue, green, red.
std::string Picture(const CPVideoFileSpec& spec, uint32_t frame)
{
    std::string out;
    const uint32_t padding = PictureRowBytes(spec) - spec.width * 3;
    // The test comes before the decrement, so the unsigned row runs from height - 1 down to 0 and
    // a height of 0 writes nothing.
    for (uint32_t row = spec.height; row-- > 0;)
    {
        for (uint32_t x = 0; x < spec.width; ++x)
        {
            out += static_cast<char>(PatternValue(x, row, frame));
            out += static_cast<char>(PatternValue(row, x, frame));
            out += static_cast<char>(PatternValue(x + row, 0, frame));
        }
        out.append(padding, '\0');
    }
    return out;
}

uint16_t SoundBlockBytes(const CPVideoFileSpec& spec)
{
    return static_cast<uint16_t>(spec.soundChannels * kSampleBytes);
}

uint32_t SoundPictures(const CPVideoFileSpec& spec)
{
    // Capped at the frame count, so the picture that takes the rest of the sound is one that gets
    // written.
    return spec.soundPictures == 0 ? spec.frames : std::min(spec.soundPictures, spec.frames);
}

// The sound of one picture's time: an even share of the track, the last picture that carries
// it taking the rest.
std::string SoundShare(const CPVideoFileSpec& spec, uint32_t frame)
{
    // Needs at least one frame, or the division below is by zero; Avi asks for sound only when
    // there are frames. Ten samples over three pictures are shared as 3, 3 and 4.
    const uint32_t pictures = SoundPictures(spec);
    const uint32_t share = spec.soundSamples / pictures;
    const uint32_t count = frame + 1 == pictures ? spec.soundSamples - share * frame : share;
    std::string out;
    // Counts single values over all channels and restarts at 0 for each picture, giving a ramp
    // from 0 to 31500 every 64 values.
    for (uint32_t i = 0; i < count * spec.soundChannels; ++i)
        Put16(out, static_cast<uint16_t>((i % 64) * 500));
    return out;
}

std::string StreamHeader(const char* kind, const char* handler, uint32_t scale, uint32_t rate,
                         uint32_t length, uint32_t bufferBytes, uint32_t sampleBytes,
                         const CPVideoFileSpec& spec)
{
    std::string out(kind, 4);
    out.append(handler, 4);
    Put32(out, 0); // flags
    Put16(out, 0); // priority
    Put16(out, 0); // language
    Put32(out, 0); // initial frames
    Put32(out, scale);
    Put32(out, rate);
    Put32(out, 0); // start
    Put32(out, length);
    Put32(out, bufferBytes);
    Put32(out, 0); // quality
    Put32(out, sampleBytes);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(spec.width));
    Put16(out, static_cast<uint16_t>(spec.height));
    return Chunk("strh", out);
}

std::string PictureStreamList(const CPVideoFileSpec& spec)
{
    const uint32_t pictureBytes = PictureRowBytes(spec) * spec.height;
    std::string format;
    Put32(format, 40);
    Put32(format, spec.width);
    // A positive height declares bottom-up rows, which is the order Picture writes.
    Put32(format, spec.height);
    Put16(format, 1);  // planes
    Put16(format, 24); // bits a pixel
    Put32(format, 0);  // uncompressed
    Put32(format, pictureBytes);
    for (int i = 0; i < 4; ++i)
        Put32(format, 0); // resolution and palette
    return List("strl", StreamHeader("vids", "DIB ", spec.frameScale, spec.framesPerSecond,
                                     spec.frames, pictureBytes, 0, spec) +
                            Chunk("strf", format));
}

std::string SoundStreamList(const CPVideoFileSpec& spec)
{
    const uint16_t block = SoundBlockBytes(spec);
    std::string format;
    Put16(format, spec.soundFormatTag);
    Put16(format, spec.soundChannels);
    Put32(format, spec.soundRate);
    Put32(format, spec.soundRate * block);
    Put16(format, block);
    Put16(format, spec.soundBits);
    // Rate over scale gives sample frames a second: 8000 Hz mono has a block of 2 and stores 16000
    // over 2. The handler is spelled out as four zero bytes because StreamHeader copies four
    // characters by count.
    return List("strl", StreamHeader("auds", "\0\0\0\0", block, spec.soundRate * block,
                                     spec.soundSamples, spec.soundSamples * block, block, spec) +
                            Chunk("strf", format));
}

std::string MainHeader(const CPVideoFileSpec& spec, uint32_t streams)
{
    std::string out;
    // Worked out in 64 bits, since a million times the scale can pass 32 bits. Ten frames a second
    // at scale 1 give 100000; a rate of 0 gives 0.
    const uint64_t microseconds =
        spec.framesPerSecond ? uint64_t{1000000} * spec.frameScale / spec.framesPerSecond : 0;
    Put32(out, static_cast<uint32_t>(std::min<uint64_t>(microseconds, UINT32_MAX)));
    Put32(out, 0); // bytes a second
    Put32(out, 0); // padding
    Put32(out, kAviHasIndex);
    Put32(out, spec.frames);
    Put32(out, 0); // initial frames
    Put32(out, streams);
    Put32(out, PictureRowBytes(spec) * spec.height);
    Put32(out, spec.width);
    Put32(out, spec.height);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    return Chunk("avih", out);
}
} // namespace

std::string Avi(const CPVideoFileSpec& spec)
{
    const bool sound = spec.soundRate > 0 && spec.frames > 0;
    std::string headers = MainHeader(spec, sound ? 2 : 1) + PictureStreamList(spec);
    if (sound)
        headers += SoundStreamList(spec);

    // Index offsets count from the "movi" code.
    std::string movies = "movi";
    std::string index;
    auto add = [&](const char* code, const std::string& body)
    {
        index.append(code, 4);
        Put32(index, kIndexKeyFrame);
        // Taken before the chunk is appended, so it points at the chunk's own code. The first
        // entry is 4; an 8 by 8 picture takes 200 bytes with its header, putting the next at 204.
        Put32(index, static_cast<uint32_t>(movies.size()));
        Put32(index, static_cast<uint32_t>(body.size()));
        movies += Chunk(code, body);
    };
    for (uint32_t frame = 0; frame < spec.frames; ++frame)
    {
        add("00db", Picture(spec, frame));
        if (sound && frame < SoundPictures(spec))
            add("01wb", SoundShare(spec, frame));
    }
    // The movie data already starts with its list type, so it goes through Chunk; List would add a
    // second one.
    const std::string body =
        "AVI " + List("hdrl", headers) + Chunk("LIST", movies) + Chunk("idx1", index);
    return Chunk("RIFF", body);
}

std::string Yuv4Mpeg(const CPVideoFileSpec& spec)
{
    std::string out = "YUV4MPEG2 W" + std::to_string(spec.width) + " H" +
                      std::to_string(spec.height) + " F" + std::to_string(spec.framesPerSecond) +
                      ":" + std::to_string(spec.frameScale) + " Ip A1:1 C420jpeg\n";
    // Halves round up so that odd sizes keep their last column and row: a width of 5 has 3 chroma
    // samples.
    const uint32_t chromaWidth = (spec.width + 1) / 2;
    const uint32_t chromaHeight = (spec.height + 1) / 2;
    for (uint32_t frame = 0; frame < spec.frames; ++frame)
    {
        out += "FRAME\n";
        for (uint32_t y = 0; y < spec.height; ++y)
            for (uint32_t x = 0; x < spec.width; ++x)
                out += static_cast<char>(PatternValue(x, y, frame));
        // Both chroma planes are flat, so only the brightness moves from frame to frame.
        for (int plane = 0; plane < 2; ++plane)
            out.append(static_cast<size_t>(chromaWidth) * chromaHeight,
                       static_cast<char>(plane == 0 ? 96 : 160));
    }
    return out;
}
} // namespace videowriter
