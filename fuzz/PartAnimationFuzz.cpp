/*
 * Reads the input into a map of tracks, then plays them one after another on a single shared part,
 * deleting each before the next starts.
 */
#include "Render/PPartAnimation.h"
#include "core/PTime.h"
#include "fuzz/LoaderFuzzFolder.h"

// Arbitrary bytes as a part-animation file; every track is then played for a few steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LoaderFuzzFolder folder("partanimation");
    folder.Write("Data/Animations/fuzz.pan", data, size);
    CPResourceLoader loader;
    CPResourceLoader::PartAnimationMap tracks;
    loader.LoadPartAnimation("fuzz.pan", tracks);
    CPGameObject part("part");
    FrameStep = 0.4f;
    for (auto& [name, track] : tracks)
    {
        auto* animation = track.As<CPPartAnimation>();
        animation->SetPart(&part);
        // The name's length picks the mode, so one file can cover both: "ab" loops, "abc" does
        // not.
        animation->SetLoop(name.size() % 2 == 0);
        animation->Start();
        for (int step = 0; step < 4; ++step)
            animation->Update();
        DeleteHeld(track);
    }
    return 0;
}
