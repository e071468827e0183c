/*
 * Reads a CSV file into address-library entries sorted by id. The text is split into lines, each
 * line is parsed into a row that remembers its line number, and the rows are then sorted so that
 * repeated ids can be found. The first fault ends the read with an exception, so a caller gets
 * either a complete list, never empty, or nothing.
 */
#include "commands/Csv.h"

#include "cli/CommandError.h"
#include "cli/ParseNumber.h"
#include "cli/PrintableText.h"
#include "files/TextLines.h"
#include "files/WholeFiles.h"
#include "language/Translate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

namespace versionlib
{
namespace
{
namespace db = REL::database;

// Both "0x1F" and "31" give 31. A bare "0x" leaves no digits and is refused, as is "1F" without
// its prefix.
std::optional<std::uint64_t> parse_offset(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
    {
        return parse_number<std::uint64_t>(text.substr(2), 16);
    }
    return parse_number<std::uint64_t>(text);
}

// The line number travels with the entry because sorting loses the file's order, which the message
// about a repeated id still needs.
struct csv_row
{
    db::entry_t entry;
    std::size_t line;
};
} // namespace

std::vector<db::entry_t> read_csv(std::string_view path)
{
    const auto bytes = read_file(file_path(path));
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Spreadsheets save CSV in UTF-8 with a byte-order mark first.
    if (text.starts_with("\xEF\xBB\xBF"))
    {
        text.remove_prefix(3);
    }

    // These are views into `bytes`, which must outlive them.
    std::vector<std::string_view> lines;
    for_each_line(text, [&lines](std::string_view line) { lines.push_back(line); });
    // Blank lines may close the file, as editors leave them.
    while (!lines.empty() && lines.back().empty())
    {
        lines.pop_back();
    }

    std::vector<csv_row> rows;
    for (std::size_t index = 0; index < lines.size(); ++index)
    {
        const auto line = lines[index];
        const auto number = index + 1;
        // Only an exact match on the first line is skipped; further down the same text fails as a
        // bad id.
        if (index == 0 && line == "id,offset")
        {
            continue;
        }
        const auto comma = line.find(',');
        // Stays empty while the line is good. The tests below run in order and stop at the first
        // fault, so past them both id and offset hold values.
        std::string_view problem;
        std::optional<std::uint64_t> id;
        std::optional<std::uint64_t> offset;
        if (line.empty())
        {
            problem = tr("blank line");
        }
        else if (comma == std::string_view::npos || line.find(',', comma + 1) != line.npos)
        {
            problem = tr("expected id,offset");
        }
        else if (!(id = parse_number<std::uint64_t>(line.substr(0, comma))))
        {
            problem = tr("the id is not a decimal number from 0 to 18446744073709551615");
        }
        else if (!(offset = parse_offset(line.substr(comma + 1))))
        {
            problem = tr("the offset is not a decimal or 0x-hexadecimal number of at most 64 bits");
        }
        if (!problem.empty())
        {
            fail("{}:{}: bad line \"{}\": {}", printable(path), number, printable(line), problem);
        }
        rows.push_back({{*id, *offset}, number});
    }
    if (rows.empty())
    {
        fail("{}: no entries: an address library needs one at least", printable(path));
    }
    // Exactly 4294967295 rows still pass.
    if (rows.size() > std::numeric_limits<std::uint32_t>::max())
    {
        throw command_error{say_count(rows.size(), "{}: {} entry is more than a file can count",
                                      "{}: {} entries are more than a file can count",
                                      printable(path), rows.size())};
    }

    // A repeated id would make lookups ambiguous, so it is an input error.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const csv_row& left, const csv_row& right)
                     { return left.entry.id < right.entry.id; });
    const auto repeat = std::adjacent_find(rows.begin(), rows.end(),
                                           [](const csv_row& left, const csv_row& right)
                                           { return left.entry.id == right.entry.id; });
    if (repeat != rows.end())
    {
        fail("{}:{}: id {} is already on line {}", printable(path), std::next(repeat)->line,
             repeat->entry.id, repeat->line);
    }
    std::vector<db::entry_t> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows)
    {
        entries.push_back(row.entry);
    }
    return entries;
}
} // namespace versionlib
