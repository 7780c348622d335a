/*
 * Passes emissions on to one replaceable sink.
 */
#include "game/PEmitterDesc.h"

#include <utility>

namespace
{
CPEmitterSink& Sink()
{
    // Built at first use, so initialisation order between files does not matter.
    static CPEmitterSink sink;
    return sink;
}
} // namespace

void SetEmitterSink(CPEmitterSink sink)
{
    Sink() = std::move(sink);
}

void AddEmitter(const CPEmitterDesc& desc)
{
    if (Sink())
        Sink()(desc);
}
