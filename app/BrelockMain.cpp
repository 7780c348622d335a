#include "app/PEntryPoint.h"

int main()
{
    // The command line is not read; show normally.
    return WinMain(nullptr, nullptr, "", 1);
}
