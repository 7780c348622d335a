#pragma once

#include <filesystem>
#include <string>

// The list of a game folder's files with their sizes, written when the folder is made, so that
// a folder with a file missing or cut short is refused, naming the file, before anything
// reads it. One "NAME;SIZE" line per file (game names, "\" between folders, in name order),
// then "end;COUNT".
class CPGameFileList
{
  public:
    // The list of every file below the folder but the list itself.
    static std::string Compose(const std::filesystem::path& folder, const std::string& listName);
    // Checks the list's files in the current folder (the game folder): empty when every one is
    // there whole, else what is wrong with the first that is not.
    static std::string Check(const std::string& listName);
};
