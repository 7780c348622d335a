#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Where an entry's bytes sit in its archive file. Stored bytes are always scrambled.
struct CPArchiveEntry
{
    int32_t offset = 0;
    int32_t size = 0;
};

struct CPArchiveRecord
{
    // Keys are lower-case game names, as the file reader asks for them.
    std::unordered_map<std::string, CPArchiveEntry> entries;
    std::string archivePath;
};

// The archives the file reader falls back to, searched in order. Empty unless a host fills it.
std::vector<CPArchiveRecord>& GetArchiveTable();
