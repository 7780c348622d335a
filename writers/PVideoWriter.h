#pragma once

#include <cstdint>
#include <string>

// A small uncompressed video: every frame a moving pattern, and optionally a 16-bit PCM sound
// track. The header fields are written as given, so a file may declare rates and sizes its
// data does not hold.
struct CPVideoFileSpec
{
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t framesPerSecond = 10; // frames a second are framesPerSecond / frameScale
    uint32_t frameScale = 1;
    uint32_t frames = 2;
    uint32_t soundRate = 0; // samples a second; 0: no sound track
    uint16_t soundChannels = 1;
    uint32_t soundSamples = 0;  // sample frames in the whole track, spread over the pictures
    uint32_t soundPictures = 0; // the pictures whose time carries the track, from the first; 0: all
    uint16_t soundFormatTag = 1; // as declared: the samples are 16-bit PCM whatever it says
    uint16_t soundBits = 16;     // as declared
};

namespace videowriter
{
// An AVI file: 24-bit bottom-up pictures, then the sound track, with its index.
std::string Avi(const CPVideoFileSpec& spec);
// A YUV4MPEG2 stream of 4:2:0 pictures (the sound fields are not used).
std::string Yuv4Mpeg(const CPVideoFileSpec& spec);
} // namespace videowriter
