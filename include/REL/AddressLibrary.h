#pragma once

#include "REL/RuntimePlatform.h"
#include "REL/Version.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The address-library file: a header, then packed (id, offset) entries, each delta-coded against
// the entry before it. Windows-free and free of exceptions, so the plugin, the versionlib tool,
// the fuzzer and the benchmark share one decoder and read one result.
namespace REL::database
{
// The only file format this layer reads; also the first number of the shared mapping's name.
inline constexpr std::uint32_t kFormat = 2;

// The header's fixed start: format, four version parts and the name length.
inline constexpr std::size_t kHeaderStartSize = 24;
// An entry's most bytes: a type byte and two 64-bit payloads.
inline constexpr std::size_t kLongestEntry = 17;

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

// Reads the header at the start of `file`, keeping each version part's low 16 bits. Stops right
// after the format when it is not kFormat.
read_result read_header(std::span<const std::byte> file, header_t& header);

// Decodes `table.size()` packed entries from `entries`, the bytes after the header, into `table`
// in file order. Slots after the last entry decoded in full keep what they held.
read_result unpack_entries(std::span<const std::byte> entries, const header_t& header,
                           std::span<entry_t> table);

// What a decode in several calls carries from one call to the next: the entries decoded so far
// and what the next entry is decoded against. A new state stands before the first entry.
struct unpack_state
{
    std::uint64_t entries = 0; // decoded in all the calls so far
    std::uint64_t id = 0;      // the last entry's id and offset, which the next one's codes use
    std::uint64_t offset = 0;
    bool in_order = true; // as read_result's, over all the entries so far
    bool scaled = false;
};

// Decodes the entries that follow those `state` has seen, from the start of `bytes`, into `slots`
// from slots[0] on: a file read in chunks, or decoded into a window smaller than its table.
// - Stops with ok once `slots` is full; result.position is then the bytes read.
// - Stops with ends_early where `bytes` ends before the next entry is whole: result.field is the
//   field it ends inside and result.position where that entry begins in `bytes`, so the caller
//   keeps bytes[position..], appends what follows in the file and calls again.
// - Refuses an entry as the one-call form does, result.position being where it begins.
// result.entries counts the entries this call decoded, and `state` is updated to include them;
// result.in_order and result.scaled are the state's, over every call so far. Whatever the chunks
// and windows, the calls decode the same entries to the same result as one call over the file.
read_result unpack_entries(std::span<const std::byte> bytes, const header_t& header,
                           std::span<entry_t> slots, unpack_state& state);

// Sorts the table by id, unsigned; of entries with one id, which comes first is not defined.
void sort_entries(std::span<entry_t> table);

// The first of two entries with one id in a table sorted by id, or null when every id is unique.
const entry_t* find_duplicate(std::span<const entry_t> table);

// The first entry with `id` in a table sorted by id, or null when there is none.
const entry_t* find_entry(std::span<const entry_t> table, std::uint64_t id);

// The address library's file name for a game version and store: versionlib-A-B-C-D.bin on
// Steam, and the store's number after the version elsewhere (versionlib-A-B-C-D-1.bin).
std::string file_name(const Version& version, RuntimePlatform platform);

// A complete file in format kFormat with every entry in its shortest packed form.
std::vector<std::byte> encode_file(const Version& version, std::uint32_t pointer_size,
                                   std::string_view name, std::span<const entry_t> entries);
} // namespace REL::database
