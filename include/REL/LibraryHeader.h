#pragma once

#include "REL/LibraryFormat.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The address library's header: its format, the game version, the name, the pointer size and the
// count of entries.
namespace REL::database
{
struct header_t
{
    std::uint32_t format = 0;
    char name[20]{}; // at most 19 bytes of the file's name and a terminating zero
    Version version;
    std::uint32_t name_length = 0; // the name's length in the file
    std::uint32_t pointer_size = 0;
    std::uint32_t address_count = 0;

    // The header's size in the file.
    std::uint64_t size() const { return std::uint64_t{kHeaderStartSize} + name_length + 8; }
};

// Reads the header at the start of `file`, keeping each version part's low 16 bits. Stops right
// after the format when it is not kFormat.
read_result read_header(std::span<const std::byte> file, header_t& header);
} // namespace REL::database
