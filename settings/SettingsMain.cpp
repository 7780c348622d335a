#include "platform/shell/Shell.h"
#include "platform/ui/MessageBox.h"
#include "settings/DiskSetupFiles.h"
#include "settings/SettingsWindow.h"
#include "settings/frmSettings.h"

// The settings tool: edits the switches of "setup.ini" in the current folder.
int main()
{
    CDiskSetupFiles files;
    frmSettings form({files, plat::ShowMessageBox, plat::StartProgram});
    if (form.Form_Load() != FormResult::KeepOpen)
        return 1;
    return RunSettingsWindow(form);
}
