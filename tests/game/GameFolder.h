#pragma once

#include "core/PSettings.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

// A game folder made current while a game-world test runs; settings back to their defaults.
class GameFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cfg::ResetToDefaults();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    TempFolder folder;
    std::filesystem::path previous;
};
