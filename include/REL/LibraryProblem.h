#pragma once

#include "REL/ImageLayout.h"
#include "REL/LibraryFormat.h"
#include "REL/Placement.h"
#include "REL/Version.h"

#include <cstdint>
#include <optional>
#include <span>

// What makes an address library one the plugin runs with: the problems a file or its table may
// have, and the checks of a decoded table. The plugin stops at the first problem it meets;
// versionlib's check tells each. Both meet them in this order.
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

// The object's entry in a table sorted by id, present and where it may lie; the image unknown,
// where it lies is not checked.
std::optional<problem> check_object(std::span<const entry_t> sorted, const used_object& object,
                                    const image_layout* image);
} // namespace REL::database
