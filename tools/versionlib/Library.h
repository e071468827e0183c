#pragma once

#include "REL/AddressLibrary.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// An address-library file as the commands see it: its header and its entries, decoded and in id
// order, or what keeps it from being read.

struct library
{
    REL::database::header_t header;
    std::vector<REL::database::entry_t> entries; // sorted by id
};

// Why a file could not be read in full.
enum class library_fault
{
    none,
    unsupported_format, // the header holds the format alone
    header_ends_early,  // the header holds what was read before the end
    entries_end_early,  // before the entries the header counts
    unhandled_type,
    zero_pointer_size,
};

struct decoded_library
{
    library lib;
    library_fault fault = library_fault::none;
    // Where and how the file could not be read, such as "byte 57: file ends inside entry 3 of 4".
    std::string detail;
};

decoded_library decode_library(std::span<const std::byte> bytes);

// Where an entry starts: its number from 1 and its first byte in the file.
struct entry_place
{
    std::size_t number;
    std::size_t byte;
};

// The first entry of the file that scales its offset by the pointer size, in a file whose header
// `header` is and whose entries decode.
std::optional<entry_place> first_scaled_entry(std::span<const std::byte> bytes,
                                              const REL::database::header_t& header);

// The file at `path`, decoded; fails the command when it cannot be read in full. A format other
// than kFormat fails it too unless `any_format`; then the result holds the header's format alone.
library read_library(const std::filesystem::path& path, bool any_format);
