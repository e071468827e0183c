#include "REL/FileCheck.h"

#include "REL/EntrySort.h"

#include <algorithm>
#include <new>

namespace REL::database
{
file_check check_file(const byte_reader& read, std::optional<std::uint64_t> size,
                      const std::optional<expected_game>& game)
{
    file_check result;
    library_reader reader(read, size, game);
    result.problems = reader.read_header();
    result.header = reader.header();
    const auto has = [&](problem_kind kind)
    {
        return std::any_of(result.problems.begin(), result.problems.end(),
                           [kind](const problem& found) { return found.kind == kind; });
    };
    if (has(problem_kind::no_entries))
    {
        result.decoded = true; // all none of them
        return result;
    }
    if (has(problem_kind::unsupported_format) || has(problem_kind::header_ends_early))
    {
        return result;
    }
    try
    {
        result.entries.resize(reader.table_size());
    }
    catch (const std::bad_alloc&)
    {
        result.entries = {};
        result.problems.push_back(
            {.kind = problem_kind::table_too_large, .value = result.header.address_count});
        return result;
    }
    bool in_order = false;
    if (const auto found = reader.read_entries(result.entries, in_order))
    {
        result.entries = {};
        result.problems.push_back(*found);
        return result;
    }
    result.decoded = true;
    if (!in_order)
    {
        sort_entries(result.entries);
    }
    if (const auto found = check_unique(result.entries))
    {
        result.problems.push_back(*found);
    }
    return result;
}
} // namespace REL::database
