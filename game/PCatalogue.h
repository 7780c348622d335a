#pragma once

#include "core/PConfig.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A part on offer in the shop. Every kind begins with name and price and ends with the
// text key and the mission from which it is offered; the values between are the kind's own.
struct CPShopItem
{
    std::string name;
    int32_t price = 0;
    std::vector<float> values;
    std::string textKey;
    int32_t mission = 0;
};

// One shop catalogue: found by name, listed in the order the parts were added.
class CPCatalogue
{
  public:
    // A part added again under its name replaces the earlier one in place.
    void Add(const CPShopItem& item);
    const CPShopItem* Find(const std::string& name) const;
    // The price of the named part; 0 for an empty or unknown name.
    int32_t PriceOf(const std::string& name) const;
    const std::vector<CPShopItem>& List() const { return items; }
    void Clear();

  private:
    std::vector<CPShopItem> items;
    std::unordered_map<std::string, size_t, CPKeyHash> index;
};
