/*
 * Keeps the items in a vector and their positions in a hash index, which must change together.
 */
#include "game/PCatalogue.h"

void CPCatalogue::Add(const CPShopItem& item)
{
    const auto [found, added] = index.try_emplace(item.name, items.size());
    if (added)
        items.push_back(item);
    else
        items[found->second] = item;
}

const CPShopItem* CPCatalogue::Find(const std::string& name) const
{
    const auto found = index.find(name);
    // The pointer reaches into the vector: an Add that makes it grow, or a Clear, leaves it
    // dangling.
    return found == index.end() ? nullptr : &items[found->second];
}

int32_t CPCatalogue::PriceOf(const std::string& name) const
{
    const CPShopItem* item = name.empty() ? nullptr : Find(name);
    return item ? item->price : 0;
}

void CPCatalogue::Clear()
{
    items.clear();
    index.clear();
}
