#include "core/PConfig.h"

int main()
{
    CPConfig config;
    config.Load("config.cfg");
    return 0;
}
