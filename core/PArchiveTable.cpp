/*
 * Holds the process-wide archive list, created empty on first call.
 */
#include "core/PArchiveTable.h"

std::vector<CPArchiveRecord>& GetArchiveTable()
{
    // Every caller gets a reference to this one vector, so changes are shared.
    static std::vector<CPArchiveRecord> table;
    return table;
}
