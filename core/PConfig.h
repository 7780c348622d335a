#pragma once

#include "core/PObject.h"

#include <string>
#include <string_view>
#include <unordered_map>

class CPDator;

// Keys hash as h = 5h + c; the hash takes a view, so a name held elsewhere hashes uncopied.
struct CPKeyHash
{
    size_t operator()(std::string_view key) const
    {
        size_t h = 0;
        for (unsigned char c : key)
            h = 5 * h + c;
        return h;
    }
};

// The configuration registry: binds the keys of "config.cfg" to program variables.
class CPConfig
{
  public:
    CPConfig();
    virtual ~CPConfig();
    CPConfig(const CPConfig&) = delete;
    CPConfig& operator=(const CPConfig&) = delete;

    void Register(const std::string& key, CPRef dator);
    void RegisterAll();
    void Load(const std::string& fileName);
    void ParseLine(const std::string& line);
    void SetValue(const std::string& key, const std::string& value, int sign);

    CPDator* Find(const std::string& key) const;

  private:
    std::unordered_map<std::string, CPRef, CPKeyHash> keys;
};

extern CPConfig* Config;

// Drops the registry's holders of the settings variables.
void ReleaseSettings();
