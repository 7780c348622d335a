/*
 * Checks the search for a file by wildcard pattern, ignoring case and taking backslashes as folder
 * separators, and the matcher for single names.
 */
#include "core/PFileFinder.h"

#include "core/PResult.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

TEST(PFileFinderTest, FindsTheSmallestMatchingName)
{
    TempFolder folder;
    for (const char* name : {"Textures/tree_b.tga", "Textures/Tree_A.TGA", "Textures/tree.txt"})
        folder.Write(name, "x");

    struct Case
    {
        std::string pattern;
        int32_t result;
        std::string found;
    };
    // Matching ignores case, but the choice among matches does not: names are ordered by their
    // bytes, and "T" comes before "t". That is why *.* finds Tree_A.TGA; ignoring case, tree.txt
    // would win, as "." sorts before "_".
    const Case cases[] = {
        {"textures\\TREE_*.tga", plat::kOk, "Tree_A.TGA"},
        {"TEXTURES\\tree_?.tga", plat::kOk, "Tree_A.TGA"},
        {"Textures\\*.txt", plat::kOk, "tree.txt"},
        {"Textures\\tree.txt", plat::kOk, "tree.txt"},
        {"Textures\\*.*", plat::kOk, "Tree_A.TGA"},
        {"Textures\\rock*.tga", plat::kFail, ""},
        {"Missing\\*.tga", plat::kFail, ""},
    };
    for (const Case& c : cases)
    {
        CPFileFinder finder(folder.Path(c.pattern));
        EXPECT_EQ(finder.FindFirst(), c.result) << c.pattern;
        EXPECT_EQ(finder.GetFoundName(), c.found) << c.pattern;
    }
}

TEST(PFileFinderTest, MatchesWildcards)
{
    EXPECT_TRUE(MatchesWildcard("*", ""));
    EXPECT_TRUE(MatchesWildcard("a*b*c", "AxxBxxC"));
    EXPECT_TRUE(MatchesWildcard("*.tga", "a.b.TGA"));
    // The pattern must cover the whole name: the x after the last b is left over.
    EXPECT_FALSE(MatchesWildcard("a*b", "axxbx"));
    EXPECT_FALSE(MatchesWildcard("a?", "a"));
    EXPECT_FALSE(MatchesWildcard("abc", "ab"));
}
