/*
 * Tests the form's logic without a window, using files in memory and recorded messages. Each test
 * builds a form on the fakes, loads setup.ini through Form_Load, may change the controls as a user
 * would, and calls a button's handler. It then compares the returned FormResult, the files and the
 * messages. Loading has to succeed before a button is tried, and a new form and new fakes are made
 * for each case so that nothing carries over.
 */
#include "settings/frmSettings.h"
#include "tests/settings/SettingsFakes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Shown for each load failure tested here, also when the file exists but holds a bad value.
const std::string kMissingText = "setup.ini file was not found. Make sure setup.exe and setup.ini "
                                 "are present in the game directory.";

using Change = std::function<void(SettingsControls&)>;

// The order is lighting, bloom, log, which is neither the order of the lines in the typical file
// nor that of the window. Check boxes take 0 for clear, 1 for ticked and 2 for grey.
SettingsControls Controls(int lighting, int bloom, int log, TextureQuality texture)
{
    SettingsControls controls;
    controls.chkLighting = lighting;
    controls.chkBloom = bloom;
    controls.chkLog = log;
    controls.texture = texture;
    return controls;
}

// A setup file, what the form shows after loading it, an optional change made by the user, and
// the file that Accept writes.
struct FileCase
{
    const char* what;
    std::string setupIni;
    // Compared with the form's whole state straight after loading, so a control set by mistake is
    // noticed as well.
    SettingsControls shown;
    // Empty when the user changes nothing; Accept then still rewrites the file in its normal
    // layout.
    Change change;
    std::string accepted;
};

const TextureQuality None = TextureQuality::None;
const TextureQuality High = TextureQuality::High;
const TextureQuality Medium = TextureQuality::Medium;
const TextureQuality Low = TextureQuality::Low;

const FileCase kFileCases[] = {
    {"a typical file",
     "dynamiclighting=1\r\ndividetexturesize=2\r\nproducelogfiles=0\r\n"
     "postprocessing=1\r\n",
     Controls(1, 1, 0, Medium), nullptr,
     "dynamiclighting=1\r\ndividetexturesize=2\r\nproducelogfiles=0\r\npostprocessing=1\r\n"},
    {"LF lines come back as CRLF", "producelogfiles=2\n[game]\npostprocessing=0",
     Controls(0, 0, 2, None), nullptr, "producelogfiles=2\r\n[game]\r\npostprocessing=0\r\n"},
    {"lone CR ends a line too", "postprocessing=1\rx", Controls(0, 1, 0, None), nullptr,
     "postprocessing=1\r\nx\r\n"},
    {"texture 0 is High", "dividetexturesize=0", Controls(0, 0, 0, High), nullptr,
     "dividetexturesize=0\r\n"},
    {"texture 4 is Low", "dividetexturesize=4", Controls(0, 0, 0, Low), nullptr,
     "dividetexturesize=4\r\n"},
    {"texture 16 selects nothing and stays", "dividetexturesize=16\r\n", Controls(0, 0, 0, None),
     nullptr, "dividetexturesize=16\r\n"},
    {"texture 3 selects nothing", "dividetexturesize=3", Controls(0, 0, 0, None), nullptr,
     "dividetexturesize=3\r\n"},
    {"a later texture item overrides", "dividetexturesize=0\r\ndividetexturesize=4\r\n",
     Controls(0, 0, 0, Low), nullptr, "dividetexturesize=4\r\ndividetexturesize=4\r\n"},
    {"an unknown texture value keeps the earlier choice",
     "dividetexturesize=2\r\n"
     "dividetexturesize=7\r\n",
     Controls(0, 0, 0, Medium), nullptr, "dividetexturesize=2\r\ndividetexturesize=2\r\n"},
    {"choosing a texture rewrites a value it did not select", "dividetexturesize=16\r\n",
     Controls(0, 0, 0, None), [](SettingsControls& c) { c.texture = High; },
     "dividetexturesize=0\r\n"},
    {"no texture item and none chosen", "dynamiclighting=0\r\n", Controls(0, 0, 0, None),
     [](SettingsControls& c) { c.chkLighting = 1; }, "dynamiclighting=1\r\n"},
    {"a key is a prefix", "dynamiclightingMode=1\r\n", Controls(1, 0, 0, None),
     [](SettingsControls& c) { c.chkLighting = 2; }, "dynamiclighting=2\r\n"},
    {"keys are case-sensitive", "DynamicLighting=x\r\nPostProcessing=1\r\n",
     Controls(0, 0, 0, None), [](SettingsControls& c) { c.chkLighting = 1; },
     "DynamicLighting=x\r\nPostProcessing=1\r\n"},
    {"commas split a line", "a,b\r\ndynamiclighting=1,postprocessing=1\r\n",
     Controls(1, 1, 0, None), nullptr, "a\r\nb\r\ndynamiclighting=1\r\npostprocessing=1\r\n"},
    {"a trailing comma leaves an empty item", "a,\r\n", Controls(0, 0, 0, None), nullptr,
     "a\r\n\r\n"},
    // Editors may start the file with a UTF-8 byte-order mark: it hides no key and is kept.
    {"a byte-order mark is not part of the first key",
     "\xEF\xBB\xBF" "dynamiclighting=1\r\npostprocessing=0\r\n", Controls(1, 0, 0, None),
     [](SettingsControls& c) { c.chkLighting = 0; },
     "\xEF\xBB\xBF" "dynamiclighting=0\r\npostprocessing=0\r\n"},
    {"a byte-order mark before a quoted first item", "\xEF\xBB\xBF\"producelogfiles=1\"",
     Controls(0, 0, 1, None), nullptr, "\xEF\xBB\xBF" "producelogfiles=1\r\n"},
    {"quotes are removed and keep commas", "\"x, y\"\r\n\"producelogfiles=1\"\r\n",
     Controls(0, 0, 1, None), nullptr, "x, y\r\nproducelogfiles=1\r\n"},
    {"an unclosed quote runs to the end", "a\r\n\"b,c", Controls(0, 0, 0, None), nullptr,
     "a\r\nb,c\r\n"},
    {"leading blanks are dropped", "   producelogfiles=1\r\n\t  some text\r\n",
     Controls(0, 0, 1, None), nullptr, "producelogfiles=1\r\nsome text\r\n"},
    {"empty lines keep their place", "a\r\n\r\n\r\nb\r\n", Controls(0, 0, 0, None), nullptr,
     "a\r\n\r\n\r\nb\r\n"},
    {"clearing a switch keeps the other lines",
     "; graphics\r\ndynamiclighting=1\r\nresolution=1024\r\n", Controls(1, 0, 0, None),
     [](SettingsControls& c) { c.chkLighting = 0; },
     "; graphics\r\ndynamiclighting=0\r\nresolution=1024\r\n"},
    {"an empty file", "", Controls(0, 0, 0, None), [](SettingsControls& c) { c.chkLog = 1; }, ""},
};

// Takes each row through load, optional change and Accept, and expects setup.ini and setup.tmp to
// end with the same text.
TEST(frmSettingsTest, LoadsAndAcceptsEachFile)
{
    for (const FileCase& test : kFileCases)
    {
        SCOPED_TRACE(test.what);
        CMemorySetupFiles files;
        files.files["setup.ini"] = test.setupIni;
        SettingsRecorder recorder;
        frmSettings form(recorder.Ports(files));

        ASSERT_EQ(form.Form_Load(), FormResult::KeepOpen);
        EXPECT_EQ(form.Controls(), test.shown);
        // Calling an empty std::function throws, so rows without a change are skipped here.
        if (test.change)
            test.change(form.Controls());

        ASSERT_EQ(form.cmdAccept_Click(), FormResult::End);
        EXPECT_EQ(files.files["setup.ini"], test.accepted);
        EXPECT_EQ(files.files["setup.tmp"], test.accepted);
        // Exactly one message over the whole run also shows that loading said nothing.
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].first, "Settings saved successfully.");
        EXPECT_EQ(recorder.messages[0].second, "Settings Saved");
    }
}

// Pairs each of the three keys with five values. 0, 1 and 2 must load and be saved again, while 3
// and x must make the load fail.
TEST(frmSettingsTest, EachCheckBoxKeyTakesValuesZeroToTwoAndRejectsOthers)
{
    struct Key
    {
        std::string key;
        // A pointer to member lets the same loop read and set whichever check box belongs to the
        // key.
        int SettingsControls::*check;
    };
    const Key keys[] = {{"dynamiclighting", &SettingsControls::chkLighting},
                        {"producelogfiles", &SettingsControls::chkLog},
                        {"postprocessing", &SettingsControls::chkBloom}};
    const struct
    {
        char value;
        bool loads;
    } values[] = {{'0', true}, {'1', true}, {'2', true}, {'3', false}, {'x', false}};

    for (const Key& key : keys)
    {
        for (const auto& value : values)
        {
            SCOPED_TRACE(key.key + "=" + value.value);
            CMemorySetupFiles files;
            // The unrelated first line shows that a key is found further down and that other lines
            // pass through a save unchanged.
            files.files["setup.ini"] = "other=5\r\n" + key.key + "=" + value.value + "\r\n";
            SettingsRecorder recorder;
            frmSettings form(recorder.Ports(files));

            if (!value.loads)
            {
                // One bad value fails the whole load, even though the line before it is fine.
                EXPECT_EQ(form.Form_Load(), FormResult::EndFailed);
                ASSERT_EQ(recorder.messages.size(), 1u);
                EXPECT_EQ(recorder.messages[0].first, kMissingText);
                EXPECT_EQ(recorder.messages[0].second, "Missing file!");
                continue;
            }
            ASSERT_EQ(form.Form_Load(), FormResult::KeepOpen);
            SettingsControls expected;
            // The other controls keep their defaults, so the comparison fails if a key sets the
            // wrong box. The digit '2' minus '0' gives 2.
            expected.*key.check = value.value - '0';
            EXPECT_EQ(form.Controls(), expected);

            // Accept writes the check box's current value, not the one read.
            form.Controls().*key.check = (value.value - '0' + 1) % 3;
            // The box was moved on by one, modulo three, so a loaded 2 has to be written as 0 and
            // a loaded 0 as 1.
            ASSERT_EQ(form.cmdAccept_Click(), FormResult::End);
            EXPECT_EQ(files.files["setup.ini"], "other=5\r\n" + key.key + "=" +
                                                    std::to_string((value.value - '0' + 1) % 3) +
                                                    "\r\n");
        }
    }
}

// Covers an absent file and three kinds of unreadable content. They all end alike: EndFailed, one
// message, no write attempted and no program started.
TEST(frmSettingsTest, LoadFailuresShowMissingFileAndWriteNothing)
{
    const struct
    {
        const char* what;
        // nullopt means that the file is absent from the map. That differs from an empty file,
        // which loads without error.
        std::optional<std::string> setupIni;
    } cases[] = {
        {"no file", std::nullopt},
        {"texture value not a digit", "dividetexturesize=x\r\n"},
        {"key without a value", "postprocessing\r\n"},
        {"bad value after good items", "dynamiclighting=1\r\nproducelogfiles=9\r\n"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        CMemorySetupFiles files;
        if (test.setupIni)
            files.files["setup.ini"] = *test.setupIni;
        SettingsRecorder recorder;
        frmSettings form(recorder.Ports(files));

        EXPECT_EQ(form.Form_Load(), FormResult::EndFailed);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].first, kMissingText);
        EXPECT_EQ(recorder.messages[0].second, "Missing file!");
        // The counter includes refused attempts, so zero means that the load never tried to change
        // a file.
        EXPECT_EQ(files.writes, 0);
        EXPECT_TRUE(recorder.started.empty());
    }
}

TEST(frmSettingsTest, CancelEndsWithoutWriting)
{
    CMemorySetupFiles files;
    files.files["setup.ini"] = "dynamiclighting=1\r\n";
    // An older temporary file must survive too, since Cancel is not supposed to touch either file.
    files.files["setup.tmp"] = "old temp";
    SettingsRecorder recorder;
    frmSettings form(recorder.Ports(files));
    ASSERT_EQ(form.Form_Load(), FormResult::KeepOpen);
    // Gives Cancel an unsaved change, so a save by mistake would show in setup.ini.
    form.Controls().chkLighting = 0;

    EXPECT_EQ(form.cmdCancel_Click(), FormResult::End);
    EXPECT_EQ(files.writes, 0);
    EXPECT_EQ(files.files["setup.ini"], "dynamiclighting=1\r\n");
    EXPECT_EQ(files.files["setup.tmp"], "old temp");
    EXPECT_TRUE(recorder.messages.empty());
}

// Accept reads setup.ini again, writes setup.tmp and replaces setup.ini. Each step is made to fail
// in turn; the message must name the file concerned, and setup.ini must keep its old text.
TEST(frmSettingsTest, AcceptFailuresNameTheFileAndKeepSetupIni)
{
    const struct
    {
        // Selects which of the fake's failure switches the case turns on.
        bool CMemorySetupFiles::*failure;
        const char* named;
    } cases[] = {{&CMemorySetupFiles::failRead, "setup.ini"},
                 {&CMemorySetupFiles::failWrite, "setup.tmp"},
                 {&CMemorySetupFiles::failReplace, "setup.ini"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.named);
        CMemorySetupFiles files;
        files.files["setup.ini"] = "dynamiclighting=1\r\n";
        SettingsRecorder recorder;
        frmSettings form(recorder.Ports(files));
        ASSERT_EQ(form.Form_Load(), FormResult::KeepOpen);
        form.Controls().chkLighting = 0;
        // Set only after loading, because failRead would otherwise make Form_Load fail before
        // Accept is reached.
        files.*test.failure = true;

        EXPECT_EQ(form.cmdAccept_Click(), FormResult::EndFailed);
        EXPECT_EQ(files.files["setup.ini"], "dynamiclighting=1\r\n");
        ASSERT_EQ(recorder.messages.size(), 1u);
        // Looks only for the file's name, which leaves the rest of the wording free to change.
        EXPECT_NE(recorder.messages[0].first.find(test.named), std::string::npos)
            << recorder.messages[0].first;
        // A failed save must not appear under the title used for success.
        EXPECT_NE(recorder.messages[0].second, "Settings Saved");
    }
}

// A started viewer leaves the form open, so the button can be used again; a viewer that cannot be
// started ends the form with a failure.
TEST(frmSettingsTest, ViewLogOpensTheLogAndStaysOpen)
{
    CMemorySetupFiles files;
    // An empty file is enough to load, as no key is required.
    files.files["setup.ini"] = "";
    SettingsRecorder recorder;
    frmSettings form(recorder.Ports(files));
    ASSERT_EQ(form.Form_Load(), FormResult::KeepOpen);

    EXPECT_EQ(form.cmdView_Click(), FormResult::KeepOpen);
    EXPECT_EQ(form.cmdView_Click(), FormResult::KeepOpen);
    const std::vector<std::string> expected = {"xdg-open", "Brelock-Game.log"};
    // Two clicks give two starts: the form does not hold back the second one.
    ASSERT_EQ(recorder.started.size(), 2u);
    EXPECT_EQ(recorder.started[0], expected);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(files.writes, 0);

    // The recorder's callback reads this flag at each call, so the form already built sees the
    // change.
    recorder.startSucceeds = false;
    EXPECT_EQ(form.cmdView_Click(), FormResult::EndFailed);
    // The two successful clicks added no message, so the single one here comes from the failed
    // start. It has to name both the viewer and the log file.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_NE(recorder.messages[0].first.find("xdg-open"), std::string::npos);
    EXPECT_NE(recorder.messages[0].first.find("Brelock-Game.log"), std::string::npos);
}
} // namespace
