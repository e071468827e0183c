#include "REL/FileCheck.h"

#include "REL/EntrySort.h"

#include <algorithm>

namespace REL::database
{
file_check check_file(const std::function<byte_reader()>& open, std::optional<std::uint64_t> size,
                      const std::optional<expected_game>& game)
{
    file_check result;
    library_reader reader(open(), size, game);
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
    // Room for the table first, as the plugin takes it.
    if (const auto found = reader.reserve_table(result.storage))
    {
        result.problems.push_back(*found);
        return result;
    }
    const auto slots = static_cast<std::size_t>(reader.table_size());
    bool in_order = false;
    if (const auto found = reader.scan_entries(in_order))
    {
        result.storage.reset();
        result.problems.push_back(*found);
        return result;
    }
    library_reader again(open(), size, game);
    again.read_header();
    const std::span<entry_t> table{result.storage.get(), slots};
    if (const auto found = again.read_entries(table, in_order))
    {
        result.storage.reset();
        result.problems.push_back(*found);
        return result;
    }
    result.entries = table;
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
