/*
 * Searches a table that must already be sorted by id: equal ids are noticed only side by side, and
 * the binary search relies on the order.
 */
#include "REL/EntryLookup.h"

#include <algorithm>

namespace REL::database
{
const entry_t* find_duplicate(std::span<const entry_t> table)
{
    const auto found = std::adjacent_find(table.begin(), table.end(),
                                          [](const entry_t& left, const entry_t& right)
                                          { return left.id == right.id; });
    return found != table.end() ? &*found : nullptr;
}

const entry_t* find_entry(std::span<const entry_t> table, std::uint64_t id)
{
    const auto found = std::lower_bound(table.begin(), table.end(), id,
                                        [](const entry_t& entry, std::uint64_t wanted)
                                        { return entry.id < wanted; });
    // The search stops at the first id not below the wanted one: among 2, 5 and 9, looking for 6
    // lands on 9, hence the comparison.
    return found != table.end() && found->id == id ? &*found : nullptr;
}
} // namespace REL::database
