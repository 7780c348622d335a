#pragma once

#include <cstddef>
#include <cstdint>

// Length of the scramble table; a scrambled range restarts the table at its first byte.
constexpr size_t kScrambleTableSize = 1933;

uint8_t ScrambleTableByte(size_t index);

// Adds (scramble) or subtracts (unscramble) the table byte of each position, modulo 256.
void ScrambleBuffer(uint8_t* data, size_t size);
void UnscrambleBuffer(uint8_t* data, size_t size);
