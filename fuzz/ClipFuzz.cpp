// Vertex-frame clip blocks of the animated mesh format: the input is read as one block, once
// kept and once skipped. Both must agree on whether the block is whole and on where it ends,
// or a mesh file would read differently depending on which of its clips are wanted.
#include "Render/PAnimation.h"
#include "core/PFileReader.h"
#include "core/PResult.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFile file("clip");
    if (!file.Write(data, size))
        return 0;
    CPFileReader kept(file.path);
    CPFileReader skipped(file.path);
    if (Failed(kept.Load()) || Failed(skipped.Load()))
        return 0;

    CPAnimation clip("clip");
    const bool loaded = clip.Load(kept, 0xFF808080u);
    const bool skippedWhole = CPAnimation::SkipBlock(skipped);
    FuzzCheck(loaded == skippedWhole);
    FuzzCheck(kept.GetCursor() == skipped.GetCursor());
    if (!loaded)
    {
        FuzzCheck(clip.GetFrames().empty() && clip.GetFrameCount() == 0);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(clip.GetFrameCount()) == clip.GetFrames().size());
    for (const CPAnimation::Frame& frame : clip.GetFrames())
        for (const CPVertex& vertex : frame.vertices)
            FuzzCheck(vertex.diffuse == 0xFF808080u);
    return 0;
}
