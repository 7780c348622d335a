// Level files loaded by a fresh level each time, in a scratch game folder that holds the demo
// level's descriptions, meshes and cars, with the engine's global objects made once. A level
// loads only when its file is whole; whatever it builds stays within the race's car slots, its
// paths are the ones named so, and deleting it leaves nothing behind.
#include "FuzzCheck.h"
#include "FuzzGameFolder.h"

#include "app/PHostEngine.h"
#include "core/PFileReader.h"
#include "core/PObjectList.h"
#include "game/PLevel.h"
#include "game/PLevelFile.h"
#include "game/PSpline.h"
#include "platform/Result.h"
#include "writers/PDemoLevelWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
struct LevelFuzzWorld
{
    LevelFuzzWorld() : folder("level")
    {
        CPDemoLevel demo;
        demo.name = "fuzz";
        demo.computerCars = 2;
        demo.sceneryObjects = 2;
        demolevel::Write(folder.root, demo);
        engine = std::make_unique<CPHostEngine>();
        engine->gameData.currentCarModel = "jeep";
        // The managers' caches fill on the first whole load and then stay as they are.
        (new CPLevel)->Load("fuzz", false, false);
        DeleteCurrentLevel();
    }
    FuzzGameFolder folder;
    std::unique_ptr<CPHostEngine> engine;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LevelFuzzWorld world;
    if (!world.folder.Write("Data/Levels/fuzz.lvl", data, size))
        return 0;

    CPFileReader reader("Data\\Levels\\fuzz.lvl");
    CPLevelFile file;
    const bool readable = reader.Load() == plat::kOk && file.Read(reader);
    if (readable)
    {
        FuzzCheck(file.entries.size() <= size / CPLevelFile::kMinEntryBytes);
        FuzzCheck(file.pathCount >= 0 &&
                  size_t(file.pathCount) <= size / CPLevelFile::kMinPathBytes);
    }

    const size_t before = CPObjectList::Global().Objects().size();
    {
        // Deleted as the game deletes its current level: the physics world lets go of the
        // level's bodies first. Deleted directly, the world kept them, and the next load's
        // world walked the freed objects (or new ones at their addresses).
        CPLevel& level = *new CPLevel;
        const bool loaded = level.Load("fuzz", false, false);
        FuzzCheck(!loaded || readable);
        FuzzCheck(loaded == (level.camera != nullptr));
        FuzzCheck(level.cars.size() <= size_t(CPLevel::kCarSlots));
        FuzzCheck(level.carModelNames.size() == level.cars.size());
        FuzzCheck(!loaded || level.checkpointList.size() <= file.entries.size());
        if (level.centerPath)
            FuzzCheck(level.centerPath->GetPathName() == "c_path");
        if (level.leftPath)
            FuzzCheck(level.leftPath->GetPathName() == "left");
        if (level.rightPath)
            FuzzCheck(level.rightPath->GetPathName() == "right");
        DeleteCurrentLevel();
    }
    FuzzCheck(CPObjectList::Global().Objects().size() == before);
    return 0;
}
