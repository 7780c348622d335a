#pragma once

#include "core/PProcess.h"

#include <functional>

// A process that calls one bound operation of one object at each step (the level's
// per-frame race update, for one). The binding holds no reference to the object.
class CPObjUpdater : public IPProcess
{
  public:
    using Step = std::function<int32_t()>;

    explicit CPObjUpdater(Step step) : step(std::move(step)) {}
    // For operations without a result; the step then answers 0.
    static CPObjUpdater* Bind(std::function<void()> call);

    int32_t Update() override;
    int32_t GetStatus() const override { return status; }
    int32_t GetByteSize() const override { return 32; }
    std::string GetTypeName() const override { return "CPObjUpdater"; }

  private:
    int32_t status = 0;
    Step step;
};
