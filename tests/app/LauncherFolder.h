/*
 * Gives launcher tests a folder with stub programs and a scripted dialog in place of a real
 * window. The launcher keeps its state in globals (settings, exit flag, browser host, COM
 * initialisation), so SetUp resets some of it and TearDown undoes the rest, keeping one test from
 * affecting the next.
 */
#pragma once

#include "app/PExitFlag.h"
#include "app/PLauncherDialog.h"
#include "app/PWebHost.h"
#include "core/PSettings.h"
#include "platform/com/Ole.h"
#include "platform/shell/Shell.h"
#include "platform/ui/DialogHeadless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A game folder of the launcher made current for one test, with the scripted dialog
// backend and one log for the dialog, the browser, COM and every program started.
class LauncherFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cfg::ResetToDefaults();
        ExitFlag = 0;
        previous = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("launcher-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        MakeExecutable("_Brelock.exe");
        MakeExecutable("settings");
        WriteFile("README - THIS ONE IS ACTUALLY IMPORTANT.txt", "read me\n");

        plat::SetDialogBackend(&dialog);
        dialog.RecordShellAndCom();
    }

    void TearDown() override
    {
        // A test may end with the browser still open; it is closed before the reference is
        // released, and the global is cleared so that nothing uses it afterwards.
        if (WebHost)
        {
            WebHost->CloseBrowser();
            WebHost->Release();
            WebHost = nullptr;
        }
        // Initialisations are counted, so every one still outstanding needs its own uninitialise
        // call.
        while (plat::OleInitCount() > 0)
            plat::OleUninitialize();
        OleInitialised = false;
        // The backend is a member of this fixture and must be unhooked before it is destroyed.
        plat::SetDialogBackend(nullptr);
        plat::SetComTracer(nullptr);
        plat::SetProgramStarter(nullptr);
        cfg::ResetToDefaults();
        ExitFlag = 0;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    // A relative name lands in the current directory, so call this only once SetUp has switched to
    // the test folder.
    static void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }

    // The stub exits at once with status 0, so starting it succeeds without doing anything.
    static void MakeExecutable(const std::string& name)
    {
        WriteFile(name, "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(name, std::filesystem::perms::owner_all);
    }

    // How many log lines equal `line`.
    size_t Count(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& entry : dialog.log)
            count += entry == line;
        return count;
    }

    plat::DialogHeadless dialog;
    std::filesystem::path folder;
    std::filesystem::path previous;
};
