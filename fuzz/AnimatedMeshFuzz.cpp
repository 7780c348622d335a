#include "fuzz/LoaderFuzzFolder.h"

// Arbitrary bytes as an animated mesh file, read twice: the second pass adds its clips to
// the tree the first one made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LoaderFuzzFolder folder("animated");
    static const bool ready = []
    {
        folder.Write("Data/Meshes/fuzz.rdf", "mesh = anim;walk,fuzz.anm;run,fuzz2.anm\n");
        return true;
    }();
    (void)ready;
    folder.Write("Data/Meshes/fuzz.anm", data, size);
    folder.Write("Data/Meshes/fuzz2.anm", data, size);
    LoaderFuzzFolder::LoadAndDrop("fuzz.rdf");
    return 0;
}
