/*
 * Turns what is wrong with an offset table, or with one used object looked up in it, into a
 * problem value; nullopt means that check found nothing.
 */
#include "REL/LibraryProblem.h"

#include "REL/EntryLookup.h"

namespace REL::database
{
std::optional<problem> check_unique(std::span<const entry_t> sorted)
{
    if (const auto* twice = find_duplicate(sorted))
    {
        return problem{.kind = problem_kind::duplicate_id, .id = twice->id};
    }
    return std::nullopt;
}

std::optional<problem> check_published(std::span<const entry_t> table)
{
    // Only the last two ids are compared: a table ending in ids 7, 0 or 0, 0 is reported with its
    // slot count, while one of fewer than two entries passes.
    if (table.size() > 1 && table.back().id <= table[table.size() - 2].id)
    {
        return problem{.kind = problem_kind::published_table_short, .value = table.size()};
    }
    return std::nullopt;
}

std::optional<problem> check_object(std::span<const entry_t> sorted, const used_object& object,
                                    const image_layout* image)
{
    const auto* entry = find_entry(sorted, object.id);
    if (!entry)
    {
        return problem{.kind = problem_kind::missing_id, .id = object.id};
    }
    // Without a layout, finding the id is all that can be checked.
    if (!image)
    {
        return std::nullopt;
    }
    const auto where = place(*image, object.kind, entry->offset, object.size);
    if (where == placement::fits)
    {
        return std::nullopt;
    }
    return problem{
        .kind = problem_kind::misplaced, .value = entry->offset, .id = object.id, .where = where};
}
} // namespace REL::database
