/*
 * Counts COM and OLE setup calls separately and reports each call to an optional tracer before
 * acting on it. The counts and the tracer are shared by the whole program.
 */
#include "platform/com/Ole.h"

namespace plat
{
namespace
{
int32_t comCount = 0;
int32_t oleCount = 0;
std::function<void(const std::string&)> comTracer;

void Trace(const std::string& line)
{
    // Calling an empty std::function would throw.
    if (comTracer)
        comTracer(line);
}
} // namespace

HResult ComInitialize()
{
    Trace("com init");
    ++comCount;
    return kOk;
}

void ComUninitialize()
{
    Trace("com uninit");
    // An unmatched call is still traced, though the count stays at 0.
    if (comCount > 0)
        --comCount;
}

HResult OleInitialize()
{
    Trace("ole init");
    ++oleCount;
    return kOk;
}

void OleUninitialize()
{
    Trace("ole uninit");
    if (oleCount > 0)
        --oleCount;
}

int32_t ComInitCount()
{
    return comCount;
}

int32_t OleInitCount()
{
    return oleCount;
}

HResult OleSetContainedObject(Unknown* object, bool contained)
{
    Trace(std::string("ole contained ") + (contained ? "1" : "0"));
    return object ? kOk : kPointerError;
}

void SetComTracer(std::function<void(const std::string&)> tracer)
{
    comTracer = std::move(tracer);
}
} // namespace plat
