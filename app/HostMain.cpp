#include "app/PHost.h"

#include <iostream>

int main(int argc, char** argv)
{
    CPHostOptions options;
    if (!ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc), options))
    {
        std::cerr << HostUsage();
        return 2;
    }
    return RunHost(options, std::cerr);
}
