#pragma once

#include "platform/Result.h"

// The engine tests results of the file, WAVE and device layers as the platform answers them.
using plat::Failed;
using plat::Succeeded;
