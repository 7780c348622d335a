#include "Sound/PWaveFile.h"
#include "core/PResult.h"

#include <cstddef>
#include <cstdint>

// Opens arbitrary bytes as a WAVE file and reads all of its data twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPWaveFile wave;
    if (Failed(wave.OpenMemory(data, size)))
        return 0;
    uint8_t block[512];
    for (int pass = 0; pass < 2; ++pass)
    {
        uint32_t total = 0;
        uint32_t got = 0;
        while (Succeeded(wave.Read(block, sizeof(block), &got)) && got > 0)
            total += got;
        if (total > wave.GetDataSize())
            __builtin_trap();
        wave.ResetToData();
    }
    return 0;
}
