// Textures made from generated PNG and JPEG files (256 to 2048 pixels square) through the
// texture path, against the single-header decoder the path used before, decoding the same
// bytes. Each texture run reports vs_previous: the previous decoder's processor time for one
// file divided by the texture path's (above 1 means the texture path is faster); processor
// time, so that other programs on a busy machine do not tilt the ratio. The previous
// decoder lives here only, as the baseline.
#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"

#include "tests/platform/gfx/ImageFiles.h"

#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <map>

namespace
{
using imagefiles::Bytes;

const Bytes& File(bool jpeg, uint32_t edge)
{
    static std::map<std::pair<bool, uint32_t>, Bytes> files;
    Bytes& file = files[{jpeg, edge}];
    if (file.empty())
    {
        const Bytes picture = imagefiles::Picture(edge, edge, !jpeg);
        file = jpeg ? imagefiles::Jpeg(picture, edge, edge, false, 90)
                    : imagefiles::Png(picture, edge, edge, true);
    }
    return file;
}

// What the texture path did before: read the size, then decode the picture.
void PreviousDecode(const Bytes& file)
{
    int width = 0, height = 0, channels = 0;
    const int size = static_cast<int>(file.size());
    if (!stbi_info_from_memory(file.data(), size, &width, &height, &channels))
        std::abort();
    stbi_uc* pixels = stbi_load_from_memory(file.data(), size, &width, &height, &channels, 0);
    if (!pixels)
        std::abort();
    stbi_image_free(pixels);
}

void MakeTexture(plat::Device& device, const Bytes& file)
{
    plat::TextureLoadDesc desc;
    desc.width = desc.height = plat::kDefaultNonPow2;
    desc.mipLevels = 1;
    plat::Texture* texture = nullptr;
    if (plat::CreateTextureFromFileInMemory(device, file.data(), file.size(), desc, &texture) !=
        plat::kOk)
        std::abort();
    texture->Release();
}

double ProcessorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void Run(benchmark::State& state, bool jpeg)
{
    const Bytes& file = File(jpeg, static_cast<uint32_t>(state.range(0)));
    plat::Device device;
    const double start = ProcessorSeconds();
    for (auto _ : state)
        MakeTexture(device, file);
    const double texturePath =
        (ProcessorSeconds() - start) / static_cast<double>(state.iterations());

    // The previous decoder on the same bytes, as many times, outside the timed loop.
    const double before = ProcessorSeconds();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        PreviousDecode(file);
    const double previous = (ProcessorSeconds() - before) / static_cast<double>(state.iterations());
    state.counters["vs_previous"] = previous / texturePath;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) *
                            state.range(0) * 4);
}

void PngTexture(benchmark::State& state)
{
    Run(state, false);
}

void JpegTexture(benchmark::State& state)
{
    Run(state, true);
}
} // namespace

BENCHMARK(PngTexture)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegTexture)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
