#pragma once

#include <cstdint>
#include <vector>

class CPFileWriter;

// Writes the sound files the engine reads from "Data\Sounds": RIFF WAVE files of 16-bit PCM.
namespace wavewriter
{
// A mono wave of the given samples at the given rate.
void Write(CPFileWriter& writer, const std::vector<int16_t>& samples, uint32_t rate);
} // namespace wavewriter
