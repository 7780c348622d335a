/*
 * Adapts plain callables to the process interface, with an empty one stepping as 0.
 */
#include "core/PObjUpdater.h"

CPObjUpdater* CPObjUpdater::Bind(std::function<void()> call)
{
    return new CPObjUpdater(
        [call = std::move(call)]() -> int32_t
        {
            if (call)
                call();
            return 0;
        });
}

int32_t CPObjUpdater::Update()
{
    return step ? step() : 0;
}
