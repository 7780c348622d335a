#pragma once

class frmSettings;

// Shows the loaded form in its window until Accept, Cancel, a failure or closing the window
// ends it; answers the program's exit status.
int RunSettingsWindow(frmSettings& form);
