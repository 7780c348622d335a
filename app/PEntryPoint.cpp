/*
 * Runs the launcher between COM's start and its shutdown, raising ExitFlag before the application
 * object is deleted.
 */
#include "app/PEntryPoint.h"

#include "app/PApplication.h"
#include "app/PExitFlag.h"
#include "platform/com/Ole.h"

int WinMain(void*, void*, const char*, int)
{
    plat::ComInitialize();
    new CPApplication();
    Application->Run();
    ExitFlag = 1;
    delete Application;
    plat::ComUninitialize();
    return 0;
}
