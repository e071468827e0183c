#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The address-library file: a header, then packed (id, offset) entries, each delta-coded against
// the entry before it. What its readers share: the format, an entry, and what a read came to.
// Windows-free and free of exceptions, so the plugin, the versionlib tool, the fuzzer and the
// benchmark share one decoder and read one result.
namespace REL::database
{
// The only file format this layer reads; also the first number of the shared mapping's name.
inline constexpr std::uint32_t kFormat = 2;

// The header's fixed start: format, four version parts and the name length.
inline constexpr std::size_t kHeaderStartSize = 24;
// An entry's most bytes: a type byte and two 64-bit payloads.
inline constexpr std::size_t kLongestEntry = 17;
// The most bytes a reader of the file asks its source for at once, and holds of the file: the
// name and the entries are read a chunk at a time.
inline constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// One table entry: an object's offset from the game image base. This is also the layout of the
// shared mapping that other modules read.
struct entry_t
{
    std::uint64_t id;
    std::uint64_t offset;

    friend constexpr bool operator==(const entry_t&, const entry_t&) = default;
};
static_assert(sizeof(entry_t) == 16);

static_assert(std::endian::native == std::endian::little, "the file is little-endian");

enum class read_status : std::uint8_t
{
    ok,
    ends_early,         // the file ends inside `read_result::field`
    unsupported_format, // the format is not kFormat; nothing after it is read
    unhandled_type,     // an entry's identifier code is above 7
    zero_pointer_size,  // an entry scales its offset by a pointer size of 0
};

// The fields of the file, in their order.
enum class file_field : std::uint8_t
{
    format,
    version,
    name_length,
    name,
    pointer_size,
    address_count,
    entry_type, // an entry's type byte
    entry_id,   // its identifier payload
    entry_offset,
};

// What a read of the header or of the entries came to.
struct read_result
{
    read_status status = read_status::ok;
    // Where a read that failed stopped: the field that was refused or that the file ends inside.
    file_field field = file_field::format;
    std::size_t entries = 0; // entries decoded in full, all stored
    // Bytes from the start of the read: on success all that were read; on failure where the
    // header field, or the entry, that failed begins.
    std::size_t position = 0;
    bool in_order = true; // the decoded ids rise strictly: sorted, and no id twice
    bool scaled = false;  // some decoded entry scales its offset by the pointer size

    bool ok() const { return status == read_status::ok; }
};
} // namespace REL::database
