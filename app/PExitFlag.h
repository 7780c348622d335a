#pragma once

#include <cstdint>

// Set to 1 once the launcher's run has ended; interface text changes from scripts are
// ignored from then on.
extern uint8_t ExitFlag;
