#pragma once

#include <cstdint>
#include <string>

// The parts a car carries. An empty name means no part.
struct CPCarSetup
{
    std::string weapon1;
    std::string weapon2;
    std::string weapon3;
    std::string equipment1;
    std::string equipment2;
    std::string bumper;
    std::string engine;
    std::string armour;
    std::string superWeapon;
    int32_t superWeaponCount = 0;
    std::string mine;

    void Assign(const CPCarSetup& source)
    {
        if (this != &source)
            *this = source;
    }
};
