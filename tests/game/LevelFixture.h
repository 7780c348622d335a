/*
 * Lets tests write level files into a temporary game folder and load them with a real engine
 * behind them. SetUp enters the folder before it creates the engine, and TearDown undoes this in
 * reverse: level, engine, folder. The write helpers all end in WriteBytes, which works from the
 * current directory, so they depend on SetUp having run.
 */
#pragma once

#include "app/PHostEngine.h"
#include "core/PFileWriter.h"
#include "core/PObjectList.h"
#include "game/PLevel.h"
#include "tests/game/GameFolder.h"
#include "writers/PDemoLevelWriter.h"
#include "writers/PLevelWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A game folder with the engine's global objects, as brelock-host makes them, and helpers to
// write levels into it and load them.
class LevelTest : public GameFolderTest
{
  protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        engine = std::make_unique<CPHostEngine>();
        engine->gameData.currentCarModel = "jeep";
    }

    void TearDown() override
    {
        // The level goes before the engine, whose global objects it was loaded with.
        level.reset();
        engine.reset();
        GameFolderTest::TearDown();
    }

    std::filesystem::path Here() const { return std::filesystem::current_path(); }

    void WriteLevelFile(const std::string& name, const CPLevelFileData& data)
    {
        // The writer serves only as a memory buffer; the file itself is written by WriteBytes
        // under the level's name.
        CPFileWriter writer("unused");
        levelwriter::Write(writer, data);
        WriteBytes("Data/Levels/" + name + ".lvl", writer.GetBuffer());
    }

    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories((Here() / path).parent_path());
        std::ofstream out(Here() / path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    void WriteText(const std::string& path, const std::string& text)
    {
        WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // The demo level's files, then the level file replaced by one of the given entries and
    // the demo's paths.
    CPLevelFileData DemoWithEntries(const std::string& name, std::vector<CPLevelEntry> entries)
    {
        CPDemoLevel demo;
        demo.name = name;
        // This must come first: it writes a level file under the same name, which WriteLevelFile
        // below then replaces.
        demolevel::Write(Here(), demo);
        CPLevelFileData data;
        data.entries = std::move(entries);
        CPPathRecord centre;
        centre.name = "c_path";
        centre.closed = true;
        // Each segment starts where the one before ends, and the third returns to (80, 0, 0), so
        // the path is a closed triangle.
        centre.segments = {splinewriter::Straight({80, 0, 0}, {0, 80, 0}),
                           splinewriter::Straight({0, 80, 0}, {-80, 0, 0}),
                           splinewriter::Straight({-80, 0, 0}, {80, 0, 0})};
        data.paths = {centre};
        WriteLevelFile(name, data);
        return data;
    }

    bool Load(const std::string& name, bool single = false, bool time = false)
    {
        // The level stays in place even when Load returns false, so a test can still inspect it.
        level = std::make_unique<CPLevel>();
        return level->Load(name, single, time);
    }

    static size_t LiveObjects() { return CPObjectList::Global().Objects().size(); }

    std::unique_ptr<CPHostEngine> engine;
    std::unique_ptr<CPLevel> level;
};

inline CPLevelEntry LevelEntry(const std::string& name, const plat::Vector3& position,
                               const plat::Quaternion& rotation = {0, 0, 0, 1},
                               const plat::Vector3& scale = {1, 1, 1})
{
    // The default rotation is the identity quaternion, with w last.
    CPLevelEntry entry;
    entry.name = name;
    entry.position = position;
    entry.rotation = rotation;
    entry.scale = scale;
    return entry;
}
