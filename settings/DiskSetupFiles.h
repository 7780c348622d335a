#pragma once

#include "settings/SetupFiles.h"

#include <functional>
#include <optional>
#include <string>

// The setup files on disk, in one folder; names are matched without regard to case.
class CDiskSetupFiles : public ISetupFiles
{
  public:
    // Asked before each step of writing ("open", "write", "sync", "rename", "mode"); answering
    // true makes the step fail, so tests can break a write anywhere.
    using FaultHook = std::function<bool(const std::string& step)>;

    explicit CDiskSetupFiles(std::string folder = ".", FaultHook faultHook = {});

    std::optional<std::string> Read(const std::string& name) override;
    bool Write(const std::string& name, const std::string& bytes) override;
    bool Replace(const std::string& name, const std::string& bytes) override;

    // The sibling that Replace writes before renaming it over the file.
    static std::string PendingName(const std::string& name) { return name + ".new"; }

  private:
    std::string PathOf(const std::string& name) const;
    bool Fails(const std::string& step) const;

    std::string folder;
    FaultHook faultHook;
};
