#pragma once

#include "REL/LibraryFormat.h"

#include <span>

namespace REL::database
{
// Sorts the table by id, unsigned; of entries with one id, which comes first is not defined.
void sort_entries(std::span<entry_t> table);
} // namespace REL::database
