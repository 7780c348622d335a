// Skyscape files: the input is the skyscape; it may name a small weather file "w", a group
// file "g" and its cloud file "c". The sky is loaded and run for some frames; every count
// must stay within what the input could describe, and the loaded sky must update without
// fault.
#include "DynamicSky/PSky.h"
#include "Render/PRender.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGameFolder.h"
#include "platform/random/Random.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
bool WriteText(const FuzzGameFolder& folder, const char* name, const std::string& text)
{
    return folder.Write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool WriteNamedFiles(const FuzzGameFolder& folder)
{
    std::string weather = "count 2\n";
    for (const char* group : {"g", "x"})
        weather += std::string("f 1\nb 2\ns 0.5\ng ") + group +
                   "\n5\n6\n7\n8\n9\n10\n11\n12\no 1\na 1\n15\n";
    return WriteText(folder, "Data/Clouds/w", weather) &&
           WriteText(folder, "Data/Clouds/g",
                     "p 0 0 1\nf 1\ns 1\nv 0 0 0\nt 1\nn 1\nc\no 1 2 3\ns 1\na 0\nv 1\n") &&
           WriteText(folder, "Data/Clouds/c",
                     "points 1\np 0 0 0\npuffs 1\nc 1 0 0\ni 0 1\nv 1\ns 0\nz 2 3\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("skyscape");
    // The weather, group and cloud readers have fuzz targets of their own; here they read
    // small fixed files, so that a run costs one skyscape and not every file it names.
    static const bool named = WriteNamedFiles(folder);
    // No device: loaders and uploads fail cleanly, so hostile layer counts cost no buffers.
    static const CPRender* const render = new CPRender;
    (void)render;
    if (!named || !folder.Write("Data/Clouds/skyscape0.txt", data, size))
        return 0;

    plat::SeedRandom(1);
    CPSky sky;
    sky.Load("skyscape0.txt");
    FuzzCheck(sky.GetDay().keyframes.size() <= size);
    FuzzCheck(sky.GetLayers().size() <= size / 5);
    FuzzCheck(sky.GetGroups().size() <= size);
    FuzzCheck(sky.GetSourceVertices().size() <= CVertexObject::kMaxVertices);
    FuzzCheck(sky.GetIndices().size() <= CVertexObject::kMaxIndices);
    for (int frame = 0; frame < 8; ++frame)
        sky.Update(frame < 4 ? 0.25f : 40.0f);
    return 0;
}
