#pragma once

#include "REL/AddressLibrary.h"
#include "REL/ImageLayout.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// What makes an address library one the plugin runs with, and where the objects it names may lie
// in the game image. The plugin applies these rules while it loads the library and uses the
// objects, and stops at the first that fails; versionlib's check applies them to a file and tells
// each that fails. Both meet them in this order.
namespace REL::database
{
enum class problem_kind : std::uint8_t
{
    unsupported_format,    // `value`: the file's format
    header_ends_early,     // `field`, `byte`
    version_mismatch,      // `version`: the file's
    no_entries,            // the header counts none
    table_too_large,       // `value`: the count, more entries than memory can be had for
    published_table_short, // a published table of another module holds fewer entries
    entries_end_early,     // `field`, `byte`, `entry`
    unhandled_type,        // `type`, `byte`, `entry`
    pointer_size,          // `value`: the pointer size; `type`, `byte`, `entry`: the first
                           // scaled entry, when the decoder stopped there
    duplicate_id,          // `id`
    missing_id,            // `id`
    misplaced,             // `id`, `where`, `value`: the offset
};
// Every kind, for the tests whose tables of cases must cover them all.
inline constexpr problem_kind kProblemKinds[] = {
    problem_kind::unsupported_format, problem_kind::header_ends_early,
    problem_kind::version_mismatch,   problem_kind::no_entries,
    problem_kind::table_too_large,    problem_kind::published_table_short,
    problem_kind::entries_end_early,  problem_kind::unhandled_type,
    problem_kind::pointer_size,       problem_kind::duplicate_id,
    problem_kind::missing_id,         problem_kind::misplaced,
};

// Where an object lies in the image, for the object's kind.
enum class placement : std::uint8_t
{
    fits,
    outside_image,     // not wholly inside the image
    in_headers,        // starts in the image's headers
    in_code,           // starts in a section of code
    in_writable_data,  // starts in a writable data section, not code
    in_read_only_data, // starts in a section neither code nor writable
    past_section_end,  // starts in a section where it may lie, and runs past its end
    between_sections,  // starts in no section
};

struct problem
{
    problem_kind kind{};
    std::uint64_t value = 0;
    std::uint64_t id = 0;
    Version version{};
    file_field field = file_field::format;
    std::uint64_t byte = 0;  // where in the file the problem was met
    std::uint64_t entry = 0; // the entry it was met in, counted from 1
    std::uint8_t type = 0;   // that entry's type byte
    placement where = placement::fits;
};

// A table sorted by id holds each id once.
std::optional<problem> check_unique(std::span<const entry_t> sorted);

// A table that another module published under this file's mapping name holds this file's count
// of entries: sorted, so that a smaller one shows as a last entry whose id does not rise (the
// mapping's last page reads as zero entries).
std::optional<problem> check_published(std::span<const entry_t> table);

// How the plugin uses an object, which says where it may lie: a function it calls or patches in
// a section that holds code and may execute; a variable it reads in a writable data section.
enum class object_kind : std::uint8_t
{
    function,
    variable,
};

struct used_object
{
    std::uint64_t id;
    std::string_view name; // as the plugin's log names it
    object_kind kind;
    std::uint64_t size; // the bytes from its address on that the plugin reaches
};

// Where the `size` bytes at `offset` from the image base lie for an object of `kind`.
placement place(const image_layout& image, object_kind kind, std::uint64_t offset,
                std::uint64_t size);

// The object's entry in a table sorted by id, present and where it may lie; the image unknown,
// where it lies is not checked.
std::optional<problem> check_object(std::span<const entry_t> sorted, const used_object& object,
                                    const image_layout* image);

// Reads an address library through `read`, which fills as much of the bytes it is given as the
// file has left and returns how many, 0 at the end. Reads are bounded by what the header
// announces, and the entries are read in chunks of a fixed size, so that memory stays bounded
// by the table.
using byte_reader = std::function<std::size_t(std::span<std::byte>)>;

class library_reader
{
  public:
    // `size` is the file's, when known. Without a `game` the file is read as it stands: no
    // version is compared, and offsets scale by the header's pointer size, whatever it is.
    library_reader(byte_reader read, std::optional<std::uint64_t> size,
                   std::optional<Version> game);

    // Reads the header and checks it: a format other than kFormat or a header cut short, which
    // end the read; else the game's version and a count of 0.
    std::vector<problem> read_header();
    const header_t& header() const { return header_; }

    // The slots a table needs for the header's count: no more than the bytes left after the
    // header, when the file's size is known, as each entry takes a byte at least.
    std::uint64_t table_size() const;

    // After read_header(): decodes the entries into `table`, table_size() slots, in file order,
    // and checks how that ended: a table smaller than the count is a file that ends early.
    // `in_order` tells whether the ids came out sorted, each once.
    std::optional<problem> read_entries(std::span<entry_t> table, bool& in_order);
    // The same read and checks, decoding a window's worth of entries at a time into `window` and
    // keeping none: whether the file can be decoded into a table, and in order, before there is
    // one.
    std::optional<problem> scan_entries(std::span<entry_t> window, bool& in_order);

  private:
    std::size_t fill(std::vector<std::byte>& bytes, std::size_t count);
    // Decodes `slots` entries at most, each call of the decoder into slots_after(the entries
    // decoded so far).
    std::optional<problem>
    decode(std::uint64_t slots, const std::function<std::span<entry_t>(std::uint64_t)>& slots_after,
           bool& in_order);

    byte_reader read_;
    std::optional<std::uint64_t> size_;
    std::optional<Version> game_;
    header_t header_;
    std::uint64_t header_size_ = 0;
};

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
                      const std::optional<Version>& game);
} // namespace REL::database
