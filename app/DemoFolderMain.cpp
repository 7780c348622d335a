// brelock-demo-folder FOLDER: writes the demo game's binary files (the level "level1" with its
// road, paths, checkpoints and scenery, the player car and three computer cars) into FOLDER.
// The demo's text files (config.cfg, Actions.cfg, race.lua, the skyscapes) are committed
// under demodata/ and copied beside them by scripts/race.
#include "writers/PDemoLevelWriter.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: brelock-demo-folder FOLDER\n";
        return 2;
    }
    try
    {
        CPDemoLevel level;
        level.name = "level1";
        level.playerModel = "zil_130_"; // the level's own model while no profile chose a car
        level.computerCars = 3;
        level.sceneryObjects = 24;
        level.hillHeight = 0.5f;
        demolevel::Write(argv[1], level);
    }
    catch (const std::exception& error)
    {
        std::cerr << "brelock-demo-folder: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
