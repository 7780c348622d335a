/*
 * Loads the input as a mesh through a fixed description, then deletes the resulting tree.
 */
#include "fuzz/LoaderFuzzFolder.h"

// Arbitrary bytes as the mesh file of a description.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LoaderFuzzFolder folder("p3d");
    // The description never changes, so only the first run writes it.
    static const bool ready = []
    {
        folder.Write("Data/Meshes/fuzz.rdf", "mesh = fuzz.p3d\nsprite = s, 0, 0, 0, 1, wheel\n");
        return true;
    }();
    (void)ready;
    folder.Write("Data/Meshes/fuzz.p3d", data, size);
    LoaderFuzzFolder::LoadAndDrop("fuzz.rdf");
    return 0;
}
