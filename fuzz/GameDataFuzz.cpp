// The game data's text files: the input is read as the mission file, "DATA\player.dat" and
// "DATA\coeff.dat" of a game folder of this process's own. Weighted lists must chain their
// shares, and a level with named sources must be safe to read against.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGameFolder.h"
#include "game/PGameData.h"
#include "game/PLevel.h"

#include <cstddef>
#include <cstdint>

namespace
{
void CheckChained(const std::vector<CPWeightedName>& names)
{
    for (size_t i = 1; i < names.size(); ++i)
        FuzzCheck(names[i].start == names[i - 1].end);
    if (!names.empty())
        FuzzCheck(names.front().start == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("gamedata");
    for (const char* name : {"Data/Levels/mission", "Data/player.dat", "Data/coeff.dat"})
        folder.Write(name, data, size);

    CPLevel level;
    level.enemySources["src"] = {1.0f, 2.0f, 3.0f};
    CPGameData gameData;
    gameData.ReadMissionFile("mission");
    for (const CPMissionStage& stage : gameData.missionStages)
    {
        CheckChained(stage.enemyTypes);
        CheckChained(stage.secondTypes);
    }
    for (const auto& [type, sources] : gameData.enemySourceTypes)
        for (const CPEnemySource& source : sources)
            CheckChained(source.enemyTypes);
    gameData.LoadPlayerFile();
    gameData.LoadCoefficients();
    return 0;
}
