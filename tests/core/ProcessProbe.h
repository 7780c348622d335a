/*
 * Counts its own updates and, when given a log, appends its label on each one, so probes sharing a
 * log show the order they ran in.
 */
#pragma once

#include "core/PProcess.h"

#include <string>
#include <vector>

// A process that records its updates into a shared log, by label.
class ProcessProbe : public IPProcess
{
  public:
    explicit ProcessProbe(int32_t priority, std::string label = {},
                          std::vector<std::string>* log = nullptr)
        : label(std::move(label)), log(log)
    {
        SetPriority(priority);
    }

    int32_t Update() override
    {
        ++updates;
        if (log)
            log->push_back(label);
        return updates;
    }
    int32_t GetStatus() const override { return 7; }
    int32_t GetByteSize() const override { return 12; }
    std::string GetTypeName() const override { return "ProcessProbe"; }

    std::string label;
    // Borrowed, and null means no logging; it must outlive the probe's last update.
    std::vector<std::string>* log;
    int updates = 0;
};
