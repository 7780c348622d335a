/*
 * Tests reading and writing setup.ini in a real folder on disk. The usual path is to prepare the
 * folder, let the form load, clear one box and accept, and then compare the files with the old or
 * the new text. Accept must either replace setup.ini completely and leave the same text in
 * setup.tmp, or fail and leave setup.ini as it was. The tests try this against failing steps,
 * links, folders, pipes, write protection and names in capitals.
 */
#include "settings/DiskSetupFiles.h"
#include "settings/frmSettings.h"
#include "tests/settings/SettingsFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The two texts differ in a single digit. The line ends are CR LF, which is why the helpers below
// open files in binary mode and compare every byte.
const std::string kOld = "dynamiclighting=1\r\ndividetexturesize=2\r\n";
const std::string kNew = "dynamiclighting=0\r\ndividetexturesize=2\r\n";

// A file that cannot be opened gives an empty string, just like an empty file, so tests that care
// whether it exists ask separately.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any earlier content. The stream is a temporary that closes at the end of the statement,
// so the text is in the file before the next line runs.
void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class DiskSetupFilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time apart. A folder
        // left by an earlier process with the same id is removed first.
        folder = fs::temp_directory_path() /
                 ("settings-disk-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteFile(folder / "setup.ini", kOld);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Loads the form from disk, clears Dynamic Lighting and accepts.
    FormResult AcceptCleared(CDiskSetupFiles& files)
    {
        SettingsRecorder recorder;
        frmSettings form(recorder.Ports(files));
        // A form that does not stay open counts as a failure, so End can only come from the accept
        // itself.
        if (form.Form_Load() != FormResult::KeepOpen)
            return FormResult::EndFailed;
        form.Controls().chkLighting = 0;
        return form.cmdAccept_Click();
    }

    // Lists one level only and does not enter folders. A temporary file left behind shows up as an
    // extra name.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder;
};

TEST_F(DiskSetupFilesTest, AcceptReplacesSetupIniAndKeepsSetupTmp)
{
    // Access for the owner alone, which a newly created file would not normally get, so the
    // replacement has to take over the old file's mode.
    fs::permissions(folder / "setup.ini", fs::perms::owner_read | fs::perms::owner_write);
    // Longer than the new text, so its tail would show if the file were overwritten without being
    // cut.
    WriteFile(folder / "setup.tmp", "an older and much longer temporary file\r\n");
    CDiskSetupFiles files(folder.string());

    ASSERT_EQ(AcceptCleared(files), FormResult::End);
    EXPECT_EQ(ReadFile(folder / "setup.ini"), kNew);
    EXPECT_EQ(ReadFile(folder / "setup.tmp"), kNew);
    EXPECT_EQ(Names(), (std::set<std::string>{"setup.ini", "setup.tmp"}));
    EXPECT_EQ(fs::status(folder / "setup.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Two files, not two names of one: changing one later must not change the other.
    EXPECT_EQ(fs::hard_link_count(folder / "setup.ini"), 1u);
}

// Breaks the write at every step in turn; whichever step fails, setup.ini stays whole and no
// half-written replacement is left behind.
TEST_F(DiskSetupFilesTest, AFailureAtAnyStepLeavesSetupIniWhole)
{
    std::set<std::string> stepsBroken;
    bool succeeded = false;
    // failAt is the number of the step to break, from 0 upwards, until a run has no such step and
    // succeeds. The limit of 50 only ends the loop if that never happens, and the check after it
    // then fails.
    for (int failAt = 0; failAt < 50 && !succeeded; ++failAt)
    {
        WriteFile(folder / "setup.ini", kOld);
        int step = 0;
        CDiskSetupFiles files(folder.string(),
                              [&](const std::string& name)
                              {
                                  // The count is compared before it goes up: with failAt at 2, the
                                  // first two steps pass and the third fails.
                                  if (step++ != failAt)
                                      return false;
                                  stepsBroken.insert(name);
                                  return true;
                              });
        FormResult result = AcceptCleared(files);
        succeeded = result == FormResult::End;
        if (succeeded)
            break;
        SCOPED_TRACE(failAt);
        EXPECT_EQ(result, FormResult::EndFailed);
        EXPECT_EQ(ReadFile(folder / "setup.ini"), kOld);
        // The replacement is written under a name of its own first, and that file must be gone
        // after a failure.
        EXPECT_FALSE(fs::exists(folder / CDiskSetupFiles::PendingName("setup.ini")));
    }
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(ReadFile(folder / "setup.ini"), kNew);
    // A set, so a step that occurs more than once counts once. It shows that the loop really
    // reached each kind of step.
    EXPECT_EQ(stepsBroken, (std::set<std::string>{"open", "write", "sync", "mode", "rename"}));
}

TEST_F(DiskSetupFilesTest, ALinkPlantedAsSetupTmpIsReplacedNotFollowed)
{
    WriteFile(folder / "victim", "keep me");
    // Writing through the link would change the other file, so setup.tmp has to be replaced as a
    // name.
    fs::create_symlink(folder / "victim", folder / "setup.tmp");
    CDiskSetupFiles files(folder.string());

    ASSERT_EQ(AcceptCleared(files), FormResult::End);
    EXPECT_EQ(ReadFile(folder / "victim"), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder / "setup.tmp"));
    EXPECT_EQ(ReadFile(folder / "setup.tmp"), kNew);
    EXPECT_EQ(ReadFile(folder / "setup.ini"), kNew);
}

TEST_F(DiskSetupFilesTest, ALinkAsSetupIniStaysAndTheFileItLeadsToIsReplaced)
{
    fs::create_directory(folder / "shared");
    fs::rename(folder / "setup.ini", folder / "shared" / "game.ini");
    // A relative target is resolved from the folder that holds the link, not from the current
    // directory.
    fs::create_symlink(fs::path("shared") / "game.ini", folder / "setup.ini");
    CDiskSetupFiles files(folder.string());

    ASSERT_EQ(AcceptCleared(files), FormResult::End);
    EXPECT_TRUE(fs::is_symlink(folder / "setup.ini"));
    EXPECT_EQ(ReadFile(folder / "shared" / "game.ini"), kNew);
    // setup.tmp belongs beside the link, not beside the file it leads to.
    EXPECT_EQ(Names(), (std::set<std::string>{"setup.ini", "setup.tmp", "shared"}));
    // Together with the count of one below, this shows that no temporary file stayed in the shared
    // folder.
    EXPECT_EQ(fs::directory_iterator(folder / "shared")->path().filename(), "game.ini");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "shared"), fs::directory_iterator()),
              1);
}

TEST_F(DiskSetupFilesTest, SetupTmpThatCannotBeReplacedFailsCleanly)
{
    // A file cannot be renamed over a folder, so this part of the accept has to fail, and
    // setup.ini must then keep its old text.
    fs::create_directory(folder / "setup.tmp");
    CDiskSetupFiles files(folder.string());

    EXPECT_EQ(AcceptCleared(files), FormResult::EndFailed);
    EXPECT_EQ(ReadFile(folder / "setup.ini"), kOld);
}

// Accept may not get round a write-protected setup.ini by renaming over it. Root may write any
// file, so there the check runs in a child that has become an ordinary user.
TEST_F(DiskSetupFilesTest, AReadOnlySetupIniIsNotReplaced)
{
    fs::permissions(folder / "setup.ini",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto accept = [&]
    {
        CDiskSetupFiles files(folder.string());
        return AcceptCleared(files);
    };
    FormResult result = FormResult::End;
    if (::geteuid() != 0)
        result = accept();
    else
    {
        const uid_t nobody = 65534;
        // The ordinary user gets the folder as well, so renaming inside it is allowed and only the
        // mode of setup.ini stands in the way.
        if (::chown(folder.c_str(), nobody, nobody) != 0 ||
            ::chown((folder / "setup.ini").c_str(), nobody, nobody) != 0)
            GTEST_SKIP() << "cannot hand the folder to an ordinary user";
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves with _exit, so it never gets to TearDown, which would delete the folder
        // the parent still has to check.
        if (child == 0)
        {
            // The group has to change first, because after setuid the process no longer has the
            // right to do it.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(100);
            ::_exit(static_cast<int>(accept()));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // The exit status carries the form's result, and 100 is set aside for a child that could
        // not change its user.
        if (WEXITSTATUS(status) == 100)
            GTEST_SKIP() << "cannot become an ordinary user";
        result = static_cast<FormResult>(WEXITSTATUS(status));
    }
    EXPECT_EQ(result, FormResult::EndFailed);
    EXPECT_EQ(ReadFile(folder / "setup.ini"), kOld);
    EXPECT_FALSE(fs::exists(folder / CDiskSetupFiles::PendingName("setup.ini")));
}

// Neither a folder nor a pipe named setup.ini is read as the file; the pipe must not make the
// tool wait for a writer that never comes.
TEST_F(DiskSetupFilesTest, SetupIniThatIsNotAFileIsMissing)
{
    const std::function<void(const fs::path&)> makers[] = {
        [](const fs::path& path) { fs::create_directory(path); },
        [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
    };
    for (const auto& make : makers)
    {
        // remove_all also clears away the folder made by the pass before.
        fs::remove_all(folder / "setup.ini");
        make(folder / "setup.ini");
        CDiskSetupFiles files(folder.string());
        // Reading on a second thread lets the test give up after five seconds and report it.
        auto read = std::async(std::launch::async, [&] { return files.Read("setup.ini"); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            // Lets a reader stuck on the pipe go before failing.
            int unblock = ::open((folder / "setup.ini").c_str(), O_WRONLY | O_NONBLOCK);
            read.wait();
            ::close(unblock);
            FAIL() << "reading setup.ini waited for a writer";
        }
        EXPECT_FALSE(read.get().has_value());
    }
}

// The file is found under its name in capitals and replaced under that same name, so no second
// file in small letters may appear beside it.
TEST_F(DiskSetupFilesTest, NamesMatchWithoutRegardToCase)
{
    fs::rename(folder / "setup.ini", folder / "SETUP.INI");
    CDiskSetupFiles files(folder.string());

    ASSERT_EQ(AcceptCleared(files), FormResult::End);
    EXPECT_EQ(ReadFile(folder / "SETUP.INI"), kNew);
    EXPECT_FALSE(fs::exists(folder / "setup.ini"));
}
} // namespace
