// Skyscape files: the input is the skyscape and also every other file the sky may name
// ("w", "a", "b"), so weather, group and cloud readers run on it too. The sky is loaded and
// run for some frames; every count must stay within what the input could describe, and the
// loaded sky must update without fault.
#include "DynamicSky/PSky.h"
#include "Render/PRender.h"
#include "fuzz/FuzzGameFolder.h"
#include "platform/random/Random.h"

#include <cstddef>
#include <cstdint>

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("skyscape");
    // No device: loaders and uploads fail cleanly, so hostile layer counts cost no buffers.
    static const CPRender* const render = new CPRender;
    (void)render;
    for (const char* name :
         {"Data/Clouds/skyscape0.txt", "Data/Clouds/w", "Data/Clouds/a", "Data/Clouds/b"})
        if (!folder.Write(name, data, size))
            return 0;

    plat::SeedRandom(1);
    CPSky sky;
    sky.Load("skyscape0.txt");
    Check(sky.GetDay().keyframes.size() <= size);
    Check(sky.GetLayers().size() <= size / 5);
    Check(sky.GetGroups().size() <= size);
    Check(sky.GetSourceVertices().size() <= CVertexObject::kMaxVertices);
    Check(sky.GetIndices().size() <= CVertexObject::kMaxIndices);
    for (int frame = 0; frame < 8; ++frame)
        sky.Update(frame < 4 ? 0.25f : 40.0f);
    return 0;
}
