#pragma once

// The launcher's entry: initialises COM, runs the application and tears it down.
// None of the arguments is used; answers 0.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
