#pragma once

#include "REL/LibraryFormat.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// A file read in turn: fills as much of the bytes it is given as the file has left and returns
// how many, 0 at the end.
using byte_reader = std::function<std::size_t(std::span<std::byte>)>;

// Reads the header from the start of `read`, keeping each version part's low 16 bits and as much
// of the name as `name` holds: the rest of the name is read past a chunk at a time and not kept,
// so that a name of any length costs no memory. Reads no byte past the header, and stops right
// after the format when it is not kFormat.
read_result read_header(const byte_reader& read, header_t& header);
// The same over a file's bytes in memory.
read_result read_header(std::span<const std::byte> file, header_t& header);
} // namespace REL::database
