/*
 * Checks a table that maps string names to values and is walked in the order the names were first
 * filed. The tests fill it through operator[] and read it back with Find, which answers a pointer
 * to the value or null. Each test builds its own table, so they share no state and can run in any
 * order.
 */
#include "core/PNameTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string NameOf(int i)
{
    return "n" + std::to_string(i);
}

TEST(CPNameTable, FindsEveryNameThroughGrowthAndKeepsEntriesInPlace)
{
    CPNameTable<int> table;
    std::vector<const int*> filed;
    for (int i = 0; i < 3000; ++i)
    {
        table[NameOf(i)] = i;
        // Taken right after the write, so the pointer dates from the table's size at that moment;
        // filed[i] belongs to name i because both loops count up from 0.
        filed.push_back(table.Find(NameOf(i)));
    }
    ASSERT_EQ(table.Size(), 3000u);
    for (int i = 0; i < 3000; ++i)
    {
        const int* found = table.Find(NameOf(i));
        ASSERT_NE(found, nullptr) << NameOf(i);
        EXPECT_EQ(*found, i);
        // Addresses handed out before the table grew still lead to the entry.
        EXPECT_EQ(found, filed[i]);
    }
    for (const char* absent : {"", "n", "n3000", "n-1", "n00", "N1"})
        EXPECT_EQ(table.Find(absent), nullptr) << absent;

    // The counter moves on in the value check, so the name has to be compared before it.
    int expected = 0;
    for (const auto& [name, value] : table)
    {
        EXPECT_EQ(name, NameOf(expected));
        EXPECT_EQ(value, expected++);
    }
}

TEST(CPNameTable, NamesOfTheSameHashPrefixesAndTheEmptyNameAreKeptApart)
{
    // "a\x05" and "b\0" hash alike (5 * 'a' + 5 == 5 * 'b').
    const std::string sameHash[] = {std::string("a\x05", 2), std::string("b\0", 2)};
    // Without a real collision the test would show nothing about names that share a hash: 5 * 97 +
    // 5 and 5 * 98 + 0 both give 490.
    ASSERT_EQ(CPKeyHash{}(sameHash[0]), CPKeyHash{}(sameHash[1]));
    const std::string names[] = {sameHash[0], sameHash[1], "", "t", "t1", "t10"};

    CPNameTable<std::string> table;
    for (const std::string& name : names)
        table[name] = "value of " + name;
    EXPECT_EQ(table.Size(), std::size(names));
    for (const std::string& name : names)
    {
        const std::string* found = table.Find(name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, "value of " + name);
    }
    // Filing under a name already there reaches the same entry.
    table["t"] = "again";
    EXPECT_EQ(*table.Find("t"), "again");
    EXPECT_EQ(table.Size(), std::size(names));
}

TEST(CPNameTable, ClearForgetsEveryNameAndTheTableFilesAgain)
{
    CPNameTable<int> table;
    for (int i = 0; i < 100; ++i)
        table[NameOf(i)] = i;
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(table.Find(NameOf(i)), nullptr);
    EXPECT_EQ(table.begin(), table.end());

    // The values are negated so that one left over from the first filling would show: n7 has to
    // read -7, not 7.
    for (int i = 0; i < 40; ++i)
        table[NameOf(i)] = -i;
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(*table.Find(NameOf(i)), -i);
    EXPECT_EQ(table.Find(NameOf(40)), nullptr);
}
} // namespace
