/*
 * Turns a library into a table: it reads the header, takes a table already published if the target
 * has one, and otherwise asks for room, decodes into it and sorts it where needed. Problems go to
 * `met`, whose answer counts only where the load could go on. The table is set only together with
 * `complete`.
 */
#include "REL/LibraryLoad.h"

#include "REL/EntrySort.h"

namespace REL::database
{
namespace
{
// Ends the read: the header leaves nothing to read past it.
bool ends_read(const problem& found)
{
    return found.kind == problem_kind::unsupported_format ||
           found.kind == problem_kind::header_ends_early;
}
} // namespace

load_result load_library(library_reader& reader, table_target& target, const problem_handler& met)
{
    load_result result;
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

    // No room is asked for a file that ends right after its header: the decode says so.
    std::span<entry_t> room;
    if (reader.table_size() > 0)
    {
        // Tells two failures apart: a refusal with a problem is reported through `met`, one
        // without is left to the caller as `no_room`.
        std::optional<problem> refused;
        const auto given = target.room(reader, refused);
        if (!given)
        {
            if (refused)
            {
                met(*refused);
            }
            result.no_room = !refused;
            return result;
        }
        room = *given;
    }
    bool in_order = false;
    if (const auto found = reader.read_entries(room, in_order))
    {
        met(*found);
        return result;
    }
    // Sorting comes first because check_unique expects a sorted table. A handler that accepts the
    // duplicate still gets a complete table.
    if (!in_order)
    {
        sort_entries(room);
        if (const auto twice = check_unique(room); twice && !met(*twice))
        {
            return result;
        }
    }
    result.table = room;
    result.complete = true;
    return result;
}
} // namespace REL::database
