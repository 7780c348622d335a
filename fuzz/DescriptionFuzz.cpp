#include "fuzz/LoaderFuzzFolder.h"
#include "fuzz/seeds/SeedData.h"

// Arbitrary text as a resource description beside a small mesh, clip and part-animation
// file (the seed corpus's own names), so its lines reach every builder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LoaderFuzzFolder folder("description");
    static const bool ready = []
    {
        folder.Write("Data/Meshes/wrong.rdf", "mesh = empty\n");
        folder.Write("Data/Meshes/box.p3d", seeds::P3d());
        folder.Write("Data/Meshes/plain.msh", seeds::Plain());
        folder.Write("Data/Meshes/walk.anm", seeds::Animated());
        folder.Write("Data/Meshes/box2.rdf", "mesh = box.p3d\nlod = fuzz.rdf, 5\n");
        folder.Write("Data/Animations/spin.pan", seeds::PartAnimation());
        return true;
    }();
    (void)ready;
    folder.Write("Data/Meshes/fuzz.rdf", data, size);
    LoaderFuzzFolder::LoadAndDrop("fuzz.rdf");
    return 0;
}
