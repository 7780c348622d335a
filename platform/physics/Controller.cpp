/*
 * Counts steps and calls back once the count reaches the period: with 3, on steps 3, 6, 9.
 */
#include "platform/physics/Controller.h"

namespace plat::physics
{

bool Controller::Run(float step)
{
    force = {};
    torque = {};
    ++stepsSinceCall;
    if (stepsSinceCall < period || callback == nullptr)
        return false;
    stepsSinceCall = 0;
    callback->OnControllerStep(this, step);
    return true;
}

} // namespace plat::physics
