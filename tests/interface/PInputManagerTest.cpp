/*
 * Feeds the input manager small action files and checks the tables it fills: slots by key code,
 * slots by numeric code, a map from action name to binding and the list of names in file order.
 * Rebinding changes the map alone; the slots follow once the file is saved and read again. The
 * scan code names behind the key lookup, the file's quoting and the mouse and key state are
 * checked as well.
 */
#include "interface/PInputManager.h"
#include "interface/PKeyNames.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
// An input manager working in a game folder of its own, where "Actions.cfg" lives.
class InputManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The tests name their files relative to the current directory, which belongs to the whole
        // process. The old one is therefore stored before the change and restored in TearDown,
        // while the folder member still exists.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    // Writes the text into the test's folder and reads it through the manager. The answer is 0 on
    // success and negative when the file cannot be read.
    int32_t Read(const std::string& text, const std::string& name = "Actions.cfg")
    {
        folder.Write(name, text);
        return input.ReadActionsFile(name);
    }

    // The same fields are filled differently in the two kinds of table. In a slot the label is the
    // action's name, and a numeric slot has no key text; in the action map the label is the text
    // shown for the action, and the key text is kept as written, even "5".
    static CPActionBinding Binding(uint8_t code, const std::string& key, const std::string& label,
                                   bool numeric)
    {
        CPActionBinding binding;
        binding.code = code;
        binding.keyText = key;
        binding.label = label;
        binding.used = true;
        binding.numeric = numeric;
        return binding;
    }

    TempFolder folder;
    std::filesystem::path previous;
    CPInputManager input;
};
} // namespace

TEST(KeyNamesTest, ScanCodesNameTheirKeys)
{
    const auto& names = KeyNames();
    // Codes 0x00 to 0xD3, one name each, with the unused codes filled by "undefined key".
    ASSERT_EQ(names.size(), 212u);
    const struct
    {
        uint8_t code;
        const char* name;
    } keys[] = {
        {0x00, "undefined key"}, {0x01, "Esc"},       {0x0B, "0"},         {0x1D, "LCtrl"},
        {0x27, ";"},             {0x28, "'"},         {0x29, "`"},         {0x2B, "\\"},
        {0x39, "Space"},         {0x47, "NumPad 7"},  {0x54, "undefined key"},
        {0x8D, "Numpad ="},      {0x9C, "NumPad Enter"}, {0xB5, "Numpad /"}, {0xC4, "undefined key"},
        {0xD3, "Del"},
    };
    for (const auto& key : keys)
        EXPECT_EQ(names[key.code], key.name) << int(key.code);
    EXPECT_EQ(std::count(names.begin(), names.end(), "undefined key"), 94);

    EXPECT_EQ(FindKeyCode("Space"), 0x39);
    // 0 is a real answer here, so a failed lookup has to be an empty optional and not a zero.
    EXPECT_EQ(FindKeyCode("undefined key"), 0x00) << "the first of the 94";
    EXPECT_EQ(FindKeyCode("Numpad ,"), 0xB3);
    EXPECT_EQ(FindKeyCode("space"), std::nullopt) << "case counts";
    EXPECT_EQ(FindKeyCode("Space "), std::nullopt) << "the whole text";
    EXPECT_EQ(FindKeyCode(""), std::nullopt);
}

TEST_F(InputManagerTest, ReadsBindingsIntoSlotsAndTheActionMap)
{
    // Put in before reading, to show that a slot which the file does not mention survives.
    input.codeSlots[9] = Binding(9, "", "kept", true);
    // Two names and two keys collide here: "fire" comes twice, and "brake" and the second "fire"
    // share Space. "brake" also lacks its last field, which reads as not numeric.
    ASSERT_EQ(Read("fire;Fire weapon;LCtrl;false\r\n"
                   "// a comment\n"
                   "\n"
                   "look;Look back;5;true\n"
                   "steer;Steer;lctrl;True\n"
                   "brake;Brake;Space\n"
                   "fire;Fire again;Space;false\n"),
              0);

    // The first "fire" line keeps its key slot although the map holds only the later line, so both
    // LCtrl and Space lead to "fire".
    EXPECT_EQ(input.keySlots[0x1D], Binding(0x1D, "LCtrl", "fire", false));
    EXPECT_EQ(input.codeSlots[5], Binding(5, "", "look", true));
    EXPECT_EQ(input.codeSlots[9], Binding(9, "", "kept", true)) << "code slots are not emptied";
    EXPECT_EQ(input.keySlots[0x39], Binding(0x39, "Space", "fire", false)) << "the later line";
    // "True" is not "true" and "lctrl" names no key: the binding's code is 0.
    EXPECT_EQ(input.actions["steer"], Binding(0, "lctrl", "Steer", false));
    // A key text that names no key lands in slot 0, with the text kept as written.
    EXPECT_EQ(input.keySlots[0], Binding(0, "lctrl", "steer", false));

    EXPECT_EQ(input.actions["look"], Binding(5, "5", "Look back", true));
    EXPECT_EQ(input.actions["fire"], Binding(0x39, "Space", "Fire again", false));
    // The map has one entry per name, but the name list keeps both "fire" lines in file order.
    EXPECT_EQ(input.actions.size(), 4u);
    EXPECT_EQ(input.actionNames,
              (std::vector<std::string>{"fire", "look", "steer", "brake", "fire"}));

    // A file that cannot be read changes nothing.
    EXPECT_LT(input.ReadActionsFile("missing.cfg"), 0);
    EXPECT_EQ(input.actionNames.size(), 5u);
    EXPECT_TRUE(input.keySlots[0x1D].used);
}

TEST_F(InputManagerTest, BadLinesStayInsideTheTables)
{
    // Numbers out of range, too few fields, empty fields and quoted pieces that join into comment
    // marks. None of them makes the read fail as a whole.
    ASSERT_EQ(Read("a;A;128;true\n"
                   "b;B;-1;true\n"
                   "c;C;99999999999;true\n"
                   "d;D;300;true\n"
                   "e\n"
                   ";;;\n"
                   "f;F;12x;true\n"
                   "\"/\"/g;G;Space;false\n"
                   "h;*\"/\";Space;false\n"),
              0);
    // The codes 128, 255 and 44 reach the map but get no slot. "12x" counts as 12, its leading
    // digits.
    for (const CPActionBinding& slot : input.codeSlots)
        EXPECT_TRUE(!slot.used || slot.label == "f") << "only 12 of the codes fits";
    EXPECT_EQ(input.codeSlots[12], Binding(12, "", "f", true));
    EXPECT_EQ(input.actions["a"].code, 128);
    // -1 keeps its low 8 bits, which are 255.
    EXPECT_EQ(input.actions["b"].code, 255);
    EXPECT_EQ(input.actions["d"].code, 44) << "the low 8 bits of 300";
    EXPECT_EQ(input.actions["e"], Binding(0, "", "", false));
    EXPECT_EQ(input.keySlots[0], Binding(0, "", "", false)) << "the later empty line";
    // The seven are a, b, c, d, e, the empty name and f.
    EXPECT_EQ(input.actionNames.size(), 7u)
        << "the unquoted \"//g\" and \"*/\" are refused: written, either reads as a comment";
    // Both refused lines asked for Space, so its slot shows that they bound nothing either.
    EXPECT_FALSE(input.keySlots[0x39].used);
}

TEST_F(InputManagerTest, RebindingUnbindsTheKeysHolderThenBindsTheActionByNameOrLabel)
{
    // "space" names no key but is still a text that an action can hold, and "look" is both the
    // name of one action and the label of another.
    const std::string file = "fire;Fire;Space;false\n"
                             "jump;Jump;space;false\n"
                             "look;Look;3;true\n"
                             "turbo;Boost;T;false\n"
                             "horn;look;H;false\n";
    const struct
    {
        const char* action;
        const char* key;
        std::vector<std::string> expected; // the written lines after the rebind
    } cases[] = {
        // the key's holder loses it; the numeric flag of the new holder stays
        {"look", "Space",
         {"fire;Fire;undefined key;false", "jump;Jump;space;false", "look;Look;57;true",
          "turbo;Boost;T;false", "horn;look;H;false"}},
        // an action is found by its label when no action has that name
        {"Boost", "Q",
         {"fire;Fire;Space;false", "jump;Jump;space;false", "look;Look;3;true",
          "turbo;Boost;Q;false", "horn;look;H;false"}},
        // a name is tried before a label: "look" is an action's name and another's label
        {"look", "L",
         {"fire;Fire;Space;false", "jump;Jump;space;false", "look;Look;38;true",
          "turbo;Boost;T;false", "horn;look;H;false"}},
        // rebinding an action to the key it holds leaves it as it was
        {"turbo", "T",
         {"fire;Fire;Space;false", "jump;Jump;space;false", "look;Look;3;true",
          "turbo;Boost;T;false", "horn;look;H;false"}},
        // an unknown action still takes the key from its holder
        {"nothing", "T",
         {"fire;Fire;Space;false", "jump;Jump;space;false", "look;Look;3;true",
          "turbo;Boost;undefined key;false", "horn;look;H;false"}},
        // a text that names no key still unbinds the action holding that text, binds nothing
        {"fire", "space",
         {"fire;Fire;Space;false", "jump;Jump;undefined key;false", "look;Look;3;true",
          "turbo;Boost;T;false", "horn;look;H;false"}},
        // and changes nothing when no action holds it
        {"fire", "nokey",
         {"fire;Fire;Space;false", "jump;Jump;space;false", "look;Look;3;true",
          "turbo;Boost;T;false", "horn;look;H;false"}},
    };
    // Each case starts from a fresh read, which also starts the name list over; otherwise the
    // written text would grow by five lines per case.
    for (const auto& c : cases)
    {
        ASSERT_EQ(Read(file), 0);
        input.RebindAction(c.action, c.key);
        std::string expected;
        // Lines are written with "\r\n" even though the file was read with "\n". A numeric action
        // is written with its code instead of its key text: Space is 0x39, so "look" gets 57.
        for (const std::string& line : c.expected)
            expected += line + "\r\n";
        EXPECT_EQ(input.ActionsText(), expected) << c.action << " " << c.key;
    }
    ASSERT_EQ(Read(file), 0);
    input.RebindAction("look", "Space");
    // An unbound action stays in the map with code 0 and the name of the empty key.
    EXPECT_EQ(input.actions["fire"], Binding(0, "undefined key", "Fire", false));
    EXPECT_EQ(input.actions["look"], Binding(0x39, "Space", "Look", true));
    EXPECT_EQ(input.keySlots[0x39], Binding(0x39, "Space", "fire", false))
        << "the slots wait for the file to be read again";
}

TEST_F(InputManagerTest, AKeyHeldByTwoActionsIsTakenFromTheFirstInTheMapsOrderOnly)
{
    ASSERT_EQ(Read("fire;Fire;Space;false\n"
                   "jump;Jump;Space;false\n"
                   "look;Look;3;true\n"),
              0);
    // The holder that loses the key depends on the map's iteration order, so it is found by
    // walking the map before the rebind, not assumed from the file's order.
    std::string firstHolder;
    for (const auto& [name, binding] : input.actions)
        if (binding.keyText == "Space")
        {
            firstHolder = name;
            break;
        }
    const std::string otherHolder = firstHolder == "fire" ? "jump" : "fire";
    input.RebindAction("look", "Space");
    EXPECT_EQ(input.actions[firstHolder].keyText, "undefined key");
    // Only one holder is unbound, so this action and "look" end up sharing the key.
    EXPECT_EQ(input.actions[otherHolder].keyText, "Space");
    EXPECT_EQ(input.actions["look"].keyText, "Space");
}

TEST_F(InputManagerTest, SavedBindingsReadBackAsTheyWere)
{
    // A field holding a semicolon or a quote is written in quotes with inner quotes doubled, and a
    // name that is a single space is quoted too.
    ASSERT_EQ(Read("fire;Fire;Space;false\n"
                   "look;Look;3;true\n"
                   "say;\"Say; \"\"hi\"\"\";\";\";false\n"
                   "\" \";Blank;B;false\n"),
              0);
    // ";" is itself a key name, code 0x27, and "say" holds it, so "say" becomes unbound.
    input.RebindAction("fire", ";");
    input.actionNames.push_back("ghost"); // an action the map lacks is written empty
    // Saves and then reads the file back. That is why the key slot for 0x27 is filled below, which
    // a rebind alone would not do.
    ASSERT_EQ(input.UpdateActionsFile(), 0);
    EXPECT_EQ(folder.Read("Actions.cfg"), "fire;Fire;\";\";false\r\n"
                                          "look;Look;3;true\r\n"
                                          "say;\"Say; \"\"hi\"\"\";undefined key;false\r\n"
                                          "\" \";Blank;B;false\r\n"
                                          "ghost;;;false\r\n");
    EXPECT_EQ(input.actions["fire"], Binding(0x27, ";", "Fire", false));
    EXPECT_EQ(input.actions["say"].label, "Say; \"hi\"");
    EXPECT_EQ(input.keySlots[0x27], Binding(0x27, ";", "fire", false));
    EXPECT_EQ(input.codeSlots[3], Binding(3, "", "look", true));
    EXPECT_EQ(input.actionNames,
              (std::vector<std::string>{"fire", "look", "say", " ", "ghost"}));

    // A file that cannot be replaced is reported and the old one stays.
    std::filesystem::remove("Actions.cfg");
    // A directory under the file's name makes the replacement fail.
    std::filesystem::create_directory("Actions.cfg");
    EXPECT_LT(input.SaveActionsFile(), 0);
    EXPECT_TRUE(std::filesystem::is_directory("Actions.cfg"));
}

TEST_F(InputManagerTest, MouseAndKeys)
{
    // Fractions are cut toward zero: 10.9 gives 10 and -0.5 gives 0, where rounding down would
    // give -1.
    input.SetMousePosition(10.9f, -0.5f);
    int32_t x = 1;
    int32_t y = 1;
    input.GetMousePosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
    // Values beyond the 32-bit range stop at its ends; a plain cast of such a float is undefined
    // in C++.
    input.SetMousePosition(1e20f, -1e20f);
    input.GetMousePosition(x, y);
    EXPECT_EQ(x, INT32_MAX);
    EXPECT_EQ(y, INT32_MIN);

    // 0xD3 is the last code with a name; its neighbour 0xD2 must not change with it.
    input.SetKeyDown(0xD3, true);
    EXPECT_TRUE(input.IsKeyDown(0xD3));
    EXPECT_FALSE(input.IsKeyDown(0xD2));
    input.SetKeyDown(0xD3, false);
    EXPECT_FALSE(input.IsKeyDown(0xD3));
    // Constructing the fixture's manager was enough to make it the one that GetInputManager
    // answers.
    EXPECT_EQ(GetInputManager(), &input);
}
