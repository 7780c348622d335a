#pragma once

#include "game/PCatalogue.h"

#include <cstdint>
#include <string>

// A weapon as the weapons catalogue lists it; the car copies the record of its current weapon.
struct CPWeaponRecord
{
    std::string name;
    int32_t price = 0;
    int32_t shotsPerTrigger = 0;
    float valueB = 0.0f;
    int32_t valueC = 0;
    float damagePerShot = 0.0f;
    float valueD = 0.0f;
    int32_t shotsPerLoad = 0;
    float rateOfFire = 0.0f; // shots per second
    float valueE = 0.0f;
    std::string textKey;
    int32_t mission = 0;

    // The catalogue's values in their file order; missing values stay 0.
    static CPWeaponRecord FromShopItem(const CPShopItem& item);
};
