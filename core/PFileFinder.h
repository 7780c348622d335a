#pragma once

#include <cstdint>
#include <string>

// Answers the name of a file matching a pattern such as "Data\Textures\car*.tga".
// Wildcards ("*", "?") are allowed in the last component only, and names match
// without regard to case. Of several matches the smallest name is taken, so the
// answer never depends on directory order.
class CPFileFinder
{
  public:
    explicit CPFileFinder(const std::string& pattern);
    virtual ~CPFileFinder() = default;

    // plat::kOk with the found name set, or plat::kFail with it left empty.
    int32_t FindFirst();

    // The matching entry's name without its folder.
    const std::string& GetFoundName() const { return foundName; }

  private:
    std::string pattern;
    std::string foundName;
};

// Case-insensitive wildcard match of one name: "*" any run, "?" any one character.
bool MatchesWildcard(const std::string& pattern, const std::string& name);
