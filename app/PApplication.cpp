#include "app/PApplication.h"

#include "app/PLauncherDialog.h"
#include "app/PLauncherPages.h"
#include "app/PWebHost.h"
#include "core/PConfig.h"
#include "platform/com/Ole.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Dialog.h"

#include <string>

CPApplication* Application = nullptr;

namespace
{
bool StartsGame(intptr_t result)
{
    return result == kIdStartGame || result == kIdStartWindowed || result == kIdStartFullScreen;
}

// The browser goes before its host, and OLE only after both.
void TearDownBrowser()
{
    if (WebHost)
    {
        WebHost->CloseBrowser();
        WebHost->Release();
        WebHost = nullptr;
    }
    if (OleInitialised)
    {
        plat::OleUninitialize();
        OleInitialised = false;
    }
}

// An unusable statisticsHost has been reported already; there is then nothing to open.
void OpenStatisticsPage()
{
    const std::string address = StatisticsPageAddress();
    if (!address.empty())
        plat::OpenWebAddress(address);
}
} // namespace

CPApplication::CPApplication()
{
    Application = this;
}

CPApplication::~CPApplication()
{
    if (Application == this)
        Application = nullptr;
}

void CPApplication::Run()
{
    // The registry lives to the end of the program, as the settings it binds do.
    if (!Config)
        new CPConfig();
    Config->Load(kConfigFile);

    intptr_t result =
        plat::RunModalDialog(LauncherModule(), kLauncherDialog, nullptr, LauncherDialogProc, 0);
    TearDownBrowser();

    if (StartsGame(result))
        plat::LaunchProgram(kGameExecutable);
    else
        OpenStatisticsPage();
}
