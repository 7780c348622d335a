/*
 * Turns the command line into host options and runs the host with them; a line it cannot parse
 * exits with 2.
 */
#include "app/PHost.h"
#include "platform/memory/Heap.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Room for a large level's first load.
    plat::ReserveHeap(size_t(64) << 20);
    CPHostOptions options;
    if (!ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc), options))
    {
        std::cerr << HostUsage();
        return 2;
    }
    return RunHost(options, std::cerr);
}
