#pragma once

#include "REL/LibraryFormat.h"

#include <cstdint>
#include <span>

// Lookups in a table sorted by id.
namespace REL::database
{
// The first of two entries with one id in a table sorted by id, or null when every id is unique.
const entry_t* find_duplicate(std::span<const entry_t> table);

// The first entry with `id` in a table sorted by id, or null when there is none.
const entry_t* find_entry(std::span<const entry_t> table, std::uint64_t id);
} // namespace REL::database
