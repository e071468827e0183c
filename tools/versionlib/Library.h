#pragma once

#include "REL/AddressLibrary.h"

#include <cstddef>
#include <filesystem>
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
    ends_early,         // in the header, or before the entries it counts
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

// The file at `path`, decoded; fails the command when it cannot be read in full. A format other
// than kFormat fails it too unless `any_format`; then the result holds the header's format alone.
library read_library(const std::filesystem::path& path, bool any_format);
