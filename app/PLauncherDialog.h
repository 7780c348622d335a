#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>

constexpr int32_t kLauncherDialog = 101;

constexpr int32_t kIdStartGame = 1000;
constexpr int32_t kIdGameSettings = 1001;
constexpr int32_t kIdExit = 1002;
constexpr int32_t kIdStartWindowed = 1003;
constexpr int32_t kIdStartFullScreen = 1004;
constexpr int32_t kIdReadme = 1005;
constexpr int32_t kIdBrowserFrame = 1026;

constexpr const char* kConfigFile = "config.cfg";
constexpr const char* kWindowTitle = "Brelock";
constexpr const char* kSettingsTool = "settings.exe";
constexpr const char* kReadmeFile = "README - THIS ONE IS ACTUALLY IMPORTANT.txt";
constexpr const char* kGameExecutable = "_Brelock.exe";

// The program's own resources: the start dialog.
plat::ModuleHandle LauncherModule();

intptr_t LauncherDialogProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);

// Whether the start dialog initialised OLE, so that the run undoes only what was done.
extern bool OleInitialised;
