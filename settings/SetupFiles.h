#pragma once

#include <optional>
#include <string>

// The files the settings form works on, by name in the game folder. Tests replace it.
class ISetupFiles
{
  public:
    virtual ~ISetupFiles() = default;

    // The whole file, or nothing when it cannot be read.
    virtual std::optional<std::string> Read(const std::string& name) = 0;

    // Creates or empties the file and writes all the bytes; a symbolic link in its place is
    // replaced, never followed.
    virtual bool Write(const std::string& name, const std::string& bytes) = 0;

    // Replaces the file by the bytes in one step: on any failure the old file stays whole. A
    // file the user may not write is refused, as opening it for writing would be.
    virtual bool Replace(const std::string& name, const std::string& bytes) = 0;
};
