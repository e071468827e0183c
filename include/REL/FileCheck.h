#pragma once

#include "REL/LibraryHeader.h"
#include "REL/LibraryProblem.h"
#include "REL/LibraryReader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace REL::database
{
// A whole file checked as the plugin loads it, and its entries when they could be decoded.
struct file_check
{
    header_t header;
    std::vector<entry_t> entries; // sorted by id
    bool decoded = false;         // the entries were decoded in full
    std::vector<problem> problems;
};

// Every problem of the file until one that leaves no table, in the order the plugin meets them;
// without a `game`, the file read as it stands.
file_check check_file(const byte_reader& read, std::optional<std::uint64_t> size,
                      const std::optional<expected_game>& game);
} // namespace REL::database
