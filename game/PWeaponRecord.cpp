/*
 * Turns a shop item's value list into a weapon record, reading each field from a fixed position.
 */
#include "game/PWeaponRecord.h"

CPWeaponRecord CPWeaponRecord::FromShopItem(const CPShopItem& item)
{
    // A list of three values fills shotsPerTrigger, valueB and valueC; the later fields become 0.
    const auto value = [&item](size_t index)
    { return index < item.values.size() ? item.values[index] : 0.0f; };
    CPWeaponRecord record;
    record.name = item.name;
    record.price = item.price;
    // The cast drops the fraction: 2.9 becomes 2.
    record.shotsPerTrigger = static_cast<int32_t>(value(0));
    record.valueB = value(1);
    record.valueC = static_cast<int32_t>(value(2));
    record.damagePerShot = value(3);
    record.valueD = value(4);
    record.shotsPerLoad = static_cast<int32_t>(value(5));
    record.rateOfFire = value(6);
    record.valueE = value(7);
    record.textKey = item.textKey;
    record.mission = item.mission;
    return record;
}
