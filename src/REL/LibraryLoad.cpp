#include "REL/LibraryLoad.h"

#include "REL/EntrySort.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace REL::database
{
namespace
{
// A file that changed under the reader since the first pass cannot be loaded.
constexpr problem kFileChanged{.kind = problem_kind::entries_end_early};

// The fields a load goes by; the name is not one of them.
bool same_header(const header_t& first, const header_t& again)
{
    return first.format == again.format && first.version == again.version &&
           first.name_length == again.name_length && first.pointer_size == again.pointer_size &&
           first.address_count == again.address_count;
}

bool same_kinds(const std::vector<problem>& first, const std::vector<problem>& again)
{
    return std::equal(first.begin(), first.end(), again.begin(), again.end(),
                      [](const problem& left, const problem& right)
                      { return left.kind == right.kind; });
}

// Ends the read: the header leaves nothing to read past it.
bool ends_read(const problem& found)
{
    return found.kind == problem_kind::unsupported_format ||
           found.kind == problem_kind::header_ends_early;
}
} // namespace

load_result load_library(const std::function<library_reader()>& from_start, table_target& target,
                         const problem_handler& met)
{
    load_result result;
    auto reader = from_start();
    const auto header_problems = reader.read_header();
    result.header = reader.header();
    for (const auto& found : header_problems)
    {
        if (!met(found) || ends_read(found))
        {
            return result;
        }
    }
    const std::uint64_t count = result.header.address_count;
    if (count == 0)
    {
        result.complete = true; // all none of them
        return result;
    }

    if (const auto table = target.published(count))
    {
        if (const auto short_table = check_published(*table))
        {
            met(*short_table);
            return result;
        }
        result.table = *table;
        result.attached = true;
        result.complete = true;
        return result;
    }

    // Room for a private table first, before anything is read: a count beyond memory ends here.
    std::unique_ptr<entry_t[]> reserved;
    if (const auto too_large = reader.reserve_table(reserved))
    {
        met(*too_large);
        return result;
    }
    // The first pass keeps nothing: a table in id order is then decoded straight into its room,
    // each of its pages written once, and only a file known to hold it whole gets one.
    bool in_order = false;
    if (const auto found = reader.scan_entries(in_order))
    {
        met(*found);
        return result;
    }
    auto again = from_start();
    if (!same_kinds(again.read_header(), header_problems) ||
        !same_header(again.header(), result.header))
    {
        met(kFileChanged);
        return result;
    }

    bool still_in_order = false;
    if (in_order)
    {
        const auto room = target.room(count, reserved, false);
        if (!room)
        {
            result.no_room = true;
            return result;
        }
        // The room half filled goes with the load: the target keeps no table of a load that
        // stopped.
        if (const auto found = again.read_entries(*room, still_in_order))
        {
            met(*found);
            return result;
        }
        if (!still_in_order)
        {
            met(kFileChanged);
            return result;
        }
        result.table = *room;
        result.complete = true;
        return result;
    }

    // Ids out of order: sorted and checked in private memory, then moved to the room.
    const std::span<entry_t> sorted{reserved.get(), static_cast<std::size_t>(count)};
    if (const auto found = again.read_entries(sorted, still_in_order))
    {
        met(*found);
        return result;
    }
    sort_entries(sorted);
    if (const auto twice = check_unique(sorted); twice && !met(*twice))
    {
        return result;
    }
    const auto room = target.room(count, reserved, true);
    if (!room)
    {
        result.no_room = true;
        return result;
    }
    if (room->data() != sorted.data())
    {
        std::memcpy(room->data(), sorted.data(), sorted.size_bytes());
    }
    result.table = *room;
    result.complete = true;
    return result;
}
} // namespace REL::database
