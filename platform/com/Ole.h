#pragma once

#include "platform/com/Unknown.h"

#include <functional>
#include <string>

namespace plat
{
// Nothing on this platform needs setting up for COM-style objects; these keep the
// counts so that callers' pairing can be checked, and never let a count go below 0.
HResult ComInitialize();
void ComUninitialize();
HResult OleInitialize();
void OleUninitialize();
int32_t ComInitCount();
int32_t OleInitCount();

// Marks an embedded object as held by its container (nothing more is needed here).
HResult OleSetContainedObject(Unknown* object, bool contained);

// Tests see each call above as one line: "com init", "com uninit", "ole init",
// "ole uninit", "ole contained 1". An empty function stops the tracing.
void SetComTracer(std::function<void(const std::string&)> tracer);
} // namespace plat
