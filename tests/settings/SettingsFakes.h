/*
 * Stands in for the disk, the message boxes and the program launcher, so that the settings form
 * can run without them. A test fills the file map, builds a form from Ports, drives it, and then
 * checks what the map and the recorder hold.
 */
#pragma once

#include "settings/frmSettings.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Setup files in memory; each operation can be made to fail.
class CMemorySetupFiles : public ISetupFiles
{
  public:
    std::map<std::string, std::string> files;
    bool failRead = false;
    bool failWrite = false;
    bool failReplace = false;
    // Counts attempts, refused ones included, so zero shows that nothing was even tried.
    int writes = 0;

    std::optional<std::string> Read(const std::string& name) override
    {
        auto found = files.find(name);
        if (failRead || found == files.end())
            return std::nullopt;
        return found->second;
    }
    bool Write(const std::string& name, const std::string& bytes) override
    {
        ++writes;
        if (failWrite)
            return false;
        files[name] = bytes;
        return true;
    }
    bool Replace(const std::string& name, const std::string& bytes) override
    {
        ++writes;
        if (failReplace)
            return false;
        files[name] = bytes;
        return true;
    }
};

// Records the form's messages and started programs.
struct SettingsRecorder
{
    std::vector<std::pair<std::string, std::string>> messages; // text, title
    std::vector<std::vector<std::string>> started;
    bool startSucceeds = true;

    // The callbacks point back to this recorder, so it must outlive the form. They read
    // startSucceeds at each call, so a test can change it after the form is built.
    SettingsPorts Ports(ISetupFiles& files)
    {
        return {files,
                [this](const std::string& text, const std::string& title)
                { messages.emplace_back(text, title); },
                [this](const std::vector<std::string>& argv)
                {
                    started.push_back(argv);
                    return startSucceeds;
                }};
    }
};
