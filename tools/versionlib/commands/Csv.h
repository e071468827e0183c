#pragma once

#include "REL/LibraryFormat.h"

#include <string_view>
#include <vector>

namespace versionlib
{
// The entries of the CSV file at `path`, in id order: "id,offset" lines with decimal ids and
// offsets in decimal or 0x-hexadecimal, an "id,offset" header line allowed first, blank lines
// at the end only, each id at most once. Any other line fails the command with its number.
std::vector<REL::database::entry_t> read_csv(std::string_view path);
} // namespace versionlib
