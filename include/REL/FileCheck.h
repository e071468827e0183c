#pragma once

#include "REL/LibraryHeader.h"
#include "REL/LibraryProblem.h"
#include "REL/LibraryReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace REL::database
{
// A whole file checked as the plugin loads it, and its entries when they could be decoded.
struct file_check
{
    header_t header;
    std::unique_ptr<entry_t[]> storage;
    std::span<entry_t> entries; // in `storage`, sorted by id
    bool decoded = false;       // the entries were decoded in full
    std::vector<problem> problems;
};

// Every problem of the file until one that leaves no table, in the order the plugin meets them:
// the plugin's load (load_library) into memory, going on where the plugin stops. Without a
// `game`, the file read as it stands. Each call of `open` reads the file from its start.
file_check check_file(const std::function<byte_reader()>& open, std::optional<std::uint64_t> size,
                      const std::optional<expected_game>& game);
} // namespace REL::database
