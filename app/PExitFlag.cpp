/*
 * Defines the one flag shared program-wide, clear when the program starts.
 */
#include "app/PExitFlag.h"

uint8_t ExitFlag = 0;
