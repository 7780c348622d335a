/*
 * Exercises the delivery of text commands from a dispatcher to receivers, and the splitting of a
 * parameter string into fields. Most tests share one fixture: a command is sent by name, by
 * category or straight to an object, waits in the receiver's queue, and is pulled out with
 * SetNextCommand and read through GetCurrentCommand. A receiver takes commands only while it is
 * started, so the order of Start and send decides what arrives. The splitter is checked against
 * the tokenizer, and the global dispatcher pointer has a test of its own.
 */
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PTokenizer.h"
#include "tests/core/ProcessProbe.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Strings = std::vector<std::string>;

// The receiver called stopped is known by name and sits in the category, but is not started here.
// It stands between mainA and mainB in "main", so a category send has to step over it and still
// reach the receiver behind it.
struct DispatcherFixture : testing::Test
{
    DispatcherFixture()
    {
        gamemenu.Start();
        mainA.Start();
        mainB.Start();
        dispatcher.RegisterName("gamemenu", &gamemenu);
        dispatcher.RegisterName("idle", &stopped);
        for (CPCommandReceiver* receiver : {&mainA, &stopped, &mainB})
            dispatcher.AddToCategory("main", receiver);
    }

    // Everything the receiver's script would see, oldest first.
    static std::vector<CPCommandEntry> Drain(CPCommandReceiver& receiver)
    {
        std::vector<CPCommandEntry> taken;
        // SetNextCommand both advances and reports whether there was anything left. The entry is
        // copied inside the loop because the next call replaces the current one and may reuse its
        // record.
        while (receiver.SetNextCommand())
            taken.push_back(*receiver.GetCurrentCommand());
        return taken;
    }

    // Declared first: the dispatcher releases the receivers when it goes.
    CPCommandReceiver gamemenu, mainA, mainB, stopped;
    CPCommandDispatcher dispatcher;
};
} // namespace

TEST(CPCommandEntry, ParametersSplitAtCommasOutsideQuotes)
{
    // Empty text gives no fields at all, but an empty stretch between commas counts as a field, so
    // "a,,b" gives three. Blanks around a field are dropped and a quoted comma does not split: the
    // last case has two separating commas and so three fields.
    const std::pair<std::string, Strings> cases[] = {
        {"100,5", {"100", "5"}},
        {"12.50", {"12.50"}},
        {"", {}},
        {"a,,b", {"a", "", "b"}},
        {" x , \"y,z\" ,w", {"x", "y,z", "w"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitCommandParameters(text), expected) << text;
}

TEST(CPCommandEntry, SplitsEveryShortTextAsTheTokenizerDoes)
{
    // Plain texts are split without the tokenizer: every text of up to six characters drawn
    // from a letter, the comma, the quote and two blanks must still give the tokenizer's fields.
    const std::string alphabet = "a,\" \t";
    std::vector<std::string> texts = {""};
    // Each pass lengthens the texts added by the pass before, so the list grows by length and the
    // last text is always one of the longest. With five characters that makes 1 + 5 + 25 + 125 +
    // 625 + 3125 + 15625 = 19531 texts when the loop stops at length six.
    for (size_t begin = 0; texts.back().size() < 6;)
    {
        // The end is fixed before the inner loop because push_back grows the list while it is
        // walked; testing against texts.size() would never finish.
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        begin = end;
    }
    // A list kept from one text to the next must hold only the new text's fields.
    Strings reused;
    for (const std::string& text : texts)
    {
        Strings expected;
        CPTokenizer tokenizer(text, ",", true);
        // The loop goes by the return value and not by the field's contents, since an empty field
        // is a valid result.
        for (std::string field; tokenizer.NextToken(field);)
            expected.push_back(field);
        // ASSERT stops at the first text that differs, where EXPECT could print thousands of
        // failures. The brackets make leading and trailing blanks visible.
        ASSERT_EQ(SplitCommandParameters(text), expected) << "[" << text << "]";
        SplitCommandParameters(text, reused);
        ASSERT_EQ(reused, expected) << "[" << text << "]";
    }
}

TEST_F(DispatcherFixture, ByNameQueuesOneEntryTakenFirstInFirstOut)
{
    dispatcher.SendByName("gamemenu", "set_money", "100,5");
    dispatcher.SendByName("gamemenu", "init_game_interface", "");
    dispatcher.SendByName("gamemenu", "third", "x");

    auto taken = Drain(gamemenu);
    // The indexing below needs three entries, so a wrong count has to end the test here.
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].command, "set_money");
    EXPECT_EQ(taken[0].parameters, (Strings{"100", "5"}));
    EXPECT_EQ(taken[1].command, "init_game_interface");
    EXPECT_TRUE(taken[1].parameters.empty());
    EXPECT_EQ(taken[2].command, "third");
    EXPECT_EQ(gamemenu.GetCurrentCommand(), nullptr) << "an exhausted queue clears the current";
    EXPECT_FALSE(gamemenu.SetNextCommand());
}

TEST_F(DispatcherFixture, ALoneCommandIsDeliveredAndStaysCurrentWhileOthersArrive)
{
    dispatcher.SendByName("gamemenu", "only", "1");
    ASSERT_TRUE(gamemenu.SetNextCommand());
    const CPCommandEntry* current = gamemenu.GetCurrentCommand();
    ASSERT_NE(current, nullptr);

    for (int i = 0; i < 20; ++i)
        dispatcher.SendByName("gamemenu", "later", std::to_string(i));
    // The entry is asked for again instead of being read through the earlier pointer, so the test
    // demands the same contents after twenty sends but not the same address.
    EXPECT_EQ(gamemenu.GetCurrentCommand()->command, "only");
    EXPECT_EQ(gamemenu.GetCurrentCommand()->parameters, (Strings{"1"}));

    ASSERT_TRUE(gamemenu.SetNextCommand());
    EXPECT_EQ(gamemenu.GetCurrentCommand()->parameters, (Strings{"0"}));
    // Twenty were sent and one of them is now current; the current command no longer counts as
    // queued, which leaves 19.
    EXPECT_EQ(gamemenu.GetQueuedCount(), 19u);
}

TEST_F(DispatcherFixture, CommandsTakenEarlierLeaveNothingInLaterOnes)
{
    // Records of finished commands are reused: longer and shorter words, more and fewer
    // parameters, each must arrive exactly as sent.
    const std::pair<std::string, std::string> sends[] = {
        {"mouse_button_over", "a_button_name_longer_than_a_short_string"},
        {"m", ""},
        {"set_money", "100,5,7"},
        {"mouse_move", "0.50,0.25"},
        {"quoted", "\"q,r\" , s"},
        {"x", "1"},
    };
    auto check = [](const CPCommandEntry& taken, const std::pair<std::string, std::string>& sent)
    {
        EXPECT_EQ(taken.command, sent.first);
        EXPECT_EQ(taken.parameters, SplitCommandParameters(sent.second)) << sent.second;
    };
    // The first round fills fresh records; the later rounds give finished ones the chance to be
    // used again with other lengths and parameter counts.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // All queued, then taken; then one at a time, sent and taken at once.
        for (const auto& sent : sends)
            dispatcher.SendByCategory("main", sent.first, sent.second);
        for (const auto& sent : sends)
        {
            ASSERT_TRUE(mainA.SetNextCommand());
            check(*mainA.GetCurrentCommand(), sent);
        }
        for (const auto& sent : sends)
        {
            dispatcher.SendByName("gamemenu", sent.first, sent.second);
            ASSERT_TRUE(gamemenu.SetNextCommand());
            check(*gamemenu.GetCurrentCommand(), sent);
        }
    }
    const auto b = Drain(mainB);
    // mainB was never emptied during the rounds, so it holds all 6 * 3 = 18 category sends, and
    // its last entry must be the last one sent.
    ASSERT_EQ(b.size(), std::size(sends) * 3);
    check(b.back(), sends[std::size(sends) - 1]);
}

TEST_F(DispatcherFixture, StoppedReceiversGetNothingNotEvenAfterStarting)
{
    dispatcher.SendByName("idle", "lost", "");
    dispatcher.SendByCategory("main", "player_dead", "");
    // Started only after both sends: a command for a stopped receiver is dropped, not kept for
    // later.
    stopped.Start();
    EXPECT_FALSE(stopped.SetNextCommand());

    auto a = Drain(mainA);
    auto b = Drain(mainB);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].command, "player_dead");
    EXPECT_EQ(b[0].command, "player_dead");
}

TEST_F(DispatcherFixture, UnknownTargetsAndNonReceiversAreIgnored)
{
    ProcessProbe notAReceiver(0);
    // Started on purpose, so that being ignored comes from its type and not from being stopped.
    notAReceiver.Start();
    dispatcher.SendByName("nobody", "x", "");
    dispatcher.SendByName("GameMenu", "x", ""); // names match exactly
    dispatcher.SendByCategory("level", "x", "");
    dispatcher.SendToObject(CPRef(), "x", "");
    dispatcher.SendToObject(&notAReceiver, "x", "");
    EXPECT_EQ(gamemenu.GetQueuedCount() + mainA.GetQueuedCount() + mainB.GetQueuedCount(), 0u);

    EXPECT_FALSE(dispatcher.FindObject("nobody").IsValid());
    // Asked twice because the first lookup of an unknown name must not leave an entry that the
    // second would find.
    EXPECT_FALSE(dispatcher.FindObject("nobody").IsValid());
    EXPECT_EQ(dispatcher.FindObject("gamemenu").Get(), &gamemenu);
}

TEST_F(DispatcherFixture, SendToObjectReachesOnlyThatReceiver)
{
    dispatcher.SendToObject(&mainA, "damage", "12.50");
    EXPECT_EQ(mainB.GetQueuedCount(), 0u);
    ASSERT_TRUE(mainA.SetNextCommand());
    EXPECT_EQ(mainA.GetCurrentCommand()->command, "damage");
    EXPECT_EQ(mainA.GetCurrentCommand()->parameters, (Strings{"12.50"}));
}

TEST_F(DispatcherFixture, UnregisteredReceiversAreNoLongerReached)
{
    dispatcher.Unregister(&mainA);
    dispatcher.SendByCategory("main", "x", "");
    EXPECT_EQ(mainA.GetQueuedCount(), 0u);
    EXPECT_EQ(mainB.GetQueuedCount(), 1u);
}

TEST_F(DispatcherFixture, DestroyedReceiversLeaveTheDispatcher)
{
    auto late = std::make_unique<CPCommandReceiver>();
    late->Start();
    dispatcher.RegisterName("late", late.get());
    dispatcher.AddToCategory("main", late.get());
    // The receiver is known under a name and in a category, and both entries must go with it.
    // Otherwise the send below would call into a destroyed object.
    late.reset();
    EXPECT_FALSE(dispatcher.FindObject("late").IsValid());
    dispatcher.SendByCategory("main", "still_fine", "");
    EXPECT_EQ(mainB.GetQueuedCount(), 1u);

    // And a receiver that outlives its dispatcher leaves nothing behind.
    auto survivor = std::make_unique<CPCommandReceiver>();
    {
        CPCommandDispatcher shortLived;
        shortLived.RegisterName("x", survivor.get());
    }
    // The dispatcher is already gone here, so the receiver's destructor must not try to sign off
    // from it.
    survivor.reset();
}

TEST(CommandDispatcherGlobal, IsWhatTheDriverSet)
{
    CPCommandDispatcher dispatcher;
    SetCommandDispatcher(&dispatcher);
    EXPECT_EQ(GetCommandDispatcher(), &dispatcher);
    // Cleared before the local dispatcher goes out of scope, or the global pointer would dangle
    // for whatever runs next.
    SetCommandDispatcher(nullptr);
    EXPECT_EQ(GetCommandDispatcher(), nullptr);
}
