/*
 * Checks how the lines of a config file end up in the global cfg variables. A CPConfig knows each
 * key through a CPDator, which reads, prints and changes the variable behind it; tests feed it
 * single lines with ParseLine or whole files with Load, then look at the variables. Those
 * variables are shared by the whole process, so they are reset around each test and again between
 * cases. The global Config pointer follows the CPConfig built last.
 */
#include "core/PConfig.h"
#include "core/PDator.h"
#include "core/PSettings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class ConfigTest : public ::testing::Test
{
  protected:
    void SetUp() override { cfg::ResetToDefaults(); }
    void TearDown() override { cfg::ResetToDefaults(); }

    std::string WriteFile(const std::string& bytes)
    {
        // The name comes from the seed and the running test, so a test that writes several times
        // gets the same path and each write replaces the one before.
        auto path =
            std::filesystem::temp_directory_path() /
            ("config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the path is handed to a reader.
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path);
        return path.string();
    }

    std::vector<std::filesystem::path> files;
    CPConfig config;

  public:
    ~ConfigTest() override
    {
        // A path is listed once per write, so it can come up again after it has been deleted;
        // remove then just returns false.
        for (auto& path : files)
            std::filesystem::remove(path);
    }
};
} // namespace

TEST_F(ConfigTest, RegistersEveryKeyWithItsDefault)
{
    const std::pair<const char*, const char*> defaults[] = {
        {"screenWidth", "640"}, {"screenHeight", "480"}, {"screenBPP", "16"},
        {"fullScreen", "0"},    {"weight_div", "0"},     {"static", "0"},
        {"rolling", "0"},       {"texlod", "-1"},        {"quadlevels", "0"},
        {"bboxes", "0"},        {"channels", "2"},       {"frequency", "22050"},
        {"bitrate", "8"},       {"soundVolume", "0.5"},  {"musicVolume", "0.5"},
        {"mouse", "0"},         {"plane", "0.5"},        {"cam_speed", "0"},
        {"distance", "200"},    {"startmenu", "1"},      {"friction", "0.2"},
        {"restitution", "0"},   {"shadows", "1"},        {"bloom", "1"},
        {"lensflare", "1"},     {"dust", "1"},           {"wheel", "1"},
        {"psystems", "25"},     {"weather", "1"},        {"blur", "1"},
        {"contrast", "1"},      {"aniso", "0"},
    };
    for (auto [key, value] : defaults)
    {
        CPDator* dator = config.Find(key);
        ASSERT_NE(dator, nullptr) << key;
        EXPECT_EQ(dator->ToString(), value) << key;
        EXPECT_EQ(dator->GetByteSize(), 12);
        EXPECT_EQ(dator->GetTypeName(), "CPDator");
    }
    EXPECT_TRUE(config.Find("friction")->Equals("0.2"));
    // The comparison goes by the printed text, not by the number: 0.20 is the same value but not
    // the same spelling.
    EXPECT_FALSE(config.Find("friction")->Equals("0.20"));
    EXPECT_TRUE(config.Find("friction")->NotEquals("0.20"));
}

TEST_F(ConfigTest, ParseLineCases)
{
    struct Case
    {
        const char* line;
        int32_t* variable;
        int32_t expected;
    };
    // Without "=", a plus writes 1 and a minus or no sign writes 0. With "=", the value counts and
    // the sign changes nothing. Blanks around key and value are dropped, and keys match by exact
    // case, so ScreenWidth leaves the default 640. A whole number ends at the first character that
    // does not fit, so 150.7 gives 150 and 12abc gives 12, and one too large stops at 2147483647.
    const Case cases[] = {
        {"fullScreen", &cfg::fullScreen, 0},
        {"+fullScreen", &cfg::fullScreen, 1},
        {"-fullScreen", &cfg::fullScreen, 0},
        {" +fullScreen", &cfg::fullScreen, 7}, // sign hidden by the blank: ignored
        {"  screenWidth  =   1024 ", &cfg::screenWidth, 1024},
        {"screenWidth=1024=768", &cfg::screenWidth, 1024},
        {"+screenWidth=800", &cfg::screenWidth, 800},
        {"-screenWidth=800", &cfg::screenWidth, 800},
        {"ScreenWidth=800", &cfg::screenWidth, 640},
        {"=800", &cfg::screenWidth, 640},
        {"distance=150.7", &cfg::distance, 150},
        {"distance=12abc", &cfg::distance, 12},
        {"distance=-30\r", &cfg::distance, -30},
        {"distance=99999999999", &cfg::distance, 2147483647},
        {"// distance=5", &cfg::distance, 200},
    };
    for (const Case& c : cases)
    {
        cfg::ResetToDefaults();
        // No line here writes 7, so a line that was ignored can be told from one that wrote 0,
        // which is also the default.
        cfg::fullScreen = 7;
        config.ParseLine(c.line);
        EXPECT_EQ(*c.variable, c.expected) << c.line;
    }
}

TEST_F(ConfigTest, FloatsParseAndPrintTheSameInEveryLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    // German writes the decimal mark as a comma. A parser that follows the locale would stop at
    // the point and read 0.25 as 0, and a printer would give "24,5".
    bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    config.ParseLine("mouse=0.25");
    EXPECT_FLOAT_EQ(cfg::mouse, 0.25f);
    config.ParseLine("+soundVolume");
    EXPECT_FLOAT_EQ(cfg::soundVolume, 1.0f);
    config.ParseLine("aniso=2.5e1");
    EXPECT_EQ(config.Find("aniso")->ToString(), "25");
    config.Find("aniso")->Subtract("0.5");
    EXPECT_EQ(config.Find("aniso")->ToString(), "24.5");
    // The locale belongs to the whole process, so it has to be put back. The checks above are all
    // EXPECT, which lets a failing run get here too.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german)
        GTEST_LOG_(INFO) << "de_DE locale not installed; checked in the C locale only";
}

TEST_F(ConfigTest, LoadsFilesOfEveryShape)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int32_t width;
        int32_t height;
    };
    const std::string longLine(5000, 'x');
    // In the over-long case, 5000 characters without a key stand before and after a good line,
    // which must still be read. The long key line has 12 + 1010 + 1 = 1023 characters and must be
    // taken whole: losing its last character would turn 9 into 0.
    const Case cases[] = {
        {"empty", "", 640, 480},
        {"crlf", "screenWidth=800\r\nscreenHeight=600\r\n", 800, 600},
        {"no final newline", "screenWidth=800\nscreenHeight=600", 800, 600},
        {"later line wins", "screenWidth=800\nscreenWidth=1024\n", 1024, 480},
        {"unknown keys", "foo=1\n[section]\n;comment\nscreenHeight=768\n", 640, 768},
        {"over-long line", longLine + "\nscreenWidth=1280\n" + longLine, 1280, 480},
        {"long key line", "screenWidth=" + std::string(1010, '0') + "9\nscreenHeight=1\n", 9, 1},
    };
    for (const Case& c : cases)
    {
        // Loading changes only the keys the file names, so values from the case before would
        // otherwise show through.
        cfg::ResetToDefaults();
        config.Load(WriteFile(c.bytes));
        EXPECT_EQ(cfg::screenWidth, c.width) << c.name;
        EXPECT_EQ(cfg::screenHeight, c.height) << c.name;
    }
    cfg::ResetToDefaults();
    config.Load("/nonexistent/config.cfg");
    EXPECT_EQ(cfg::screenWidth, 640);
}

TEST_F(ConfigTest, FileNameMatchesWithoutRegardToCase)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        ("config-case-" + std::to_string(::getpid()));
    // The process number in the folder name keeps test runs at the same time apart.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Config.CFG", std::ios::binary) << "screenWidth=1152\n";
    config.Load((folder / "config.cfg").string());
    EXPECT_EQ(cfg::screenWidth, 1152);
    std::filesystem::remove_all(folder);
}

// Only a regular file is read. A pipe standing as the file would hold the start-up until
// something writes to it, and a link to an endless device would never finish; each case runs
// in a child process that a timer ends if the load does not return. A link to a regular file is
// read as that file.
TEST_F(ConfigTest, ReadsOnlyRegularFiles)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("config-kinds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path fifo = folder / "fifo.cfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path zero = folder / "zero.cfg";
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::filesystem::path& path : {fifo, zero})
    {
        SCOPED_TRACE(path.filename().string());
        // The alarm ends a child that hangs with a signal, which does not count as exit code 0.
        // Code 0 therefore means that Load returned and the width is still its default; code 1
        // means that something was read.
        EXPECT_EXIT(
            {
                ::alarm(5);
                config.Load(path.string());
                std::_Exit(cfg::screenWidth == 640 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    std::ofstream(folder / "real.cfg", std::ios::binary) << "screenWidth=800\n";
    std::filesystem::create_symlink(folder / "real.cfg", folder / "link.cfg");
    config.Load((folder / "link.cfg").string());
    EXPECT_EQ(cfg::screenWidth, 800);
    std::filesystem::remove_all(folder);
}

TEST_F(ConfigTest, IntegerArithmeticWrapsAt32Bits)
{
    cfg::screenWidth = 2147483647;
    config.Find("screenWidth")->Add("1");
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would
    // only be applied to it afterwards.
    EXPECT_EQ(cfg::screenWidth, -2147483647 - 1);
    config.Find("screenWidth")->Subtract("1");
    EXPECT_EQ(cfg::screenWidth, 2147483647);
}

TEST_F(ConfigTest, DestructionReleasesTheRegistry)
{
    EXPECT_EQ(Config, &config);
    {
        CPConfig second;
        EXPECT_EQ(Config, &second);
    }
    // The pointer is cleared and does not go back to the first config, although that one is still
    // alive.
    EXPECT_EQ(Config, nullptr);
}
