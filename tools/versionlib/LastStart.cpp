/*
 * Scans log text line by line. One scan keeps the last bracketed time and the last record that
 * ends a run, each match overwriting the one before, so a log with several endings yields the
 * latest. The other scan collects the lines that hold a name, compared without regard to case.
 */
#include "LastStart.h"

#include "TextLines.h"

#include "util/AsciiCase.h"

#include <algorithm>

namespace versionlib
{
namespace
{
// The bracketed time that opens a record, "[2026-12-31 15:00:00.123] [SFSE] ...".
std::string time_of(std::string_view record)
{
    if (!record.starts_with('['))
    {
        return {};
    }
    const auto close = record.find(']');
    // For "[15:00] x" the closing bracket is at 6, so five characters from index 1 give "15:00".
    return close == std::string_view::npos ? std::string{}
                                           : std::string(record.substr(1, close - 1));
}

bool ends_run(std::string_view record)
{
    return record.ends_with("] patching done.") || record.ends_with(" Shutting down.") ||
           record.find("] [critical] ") != std::string_view::npos;
}
} // namespace

last_start read_last_start(std::string_view log)
{
    last_start found;
    for_each_line(log,
                  [&](std::string_view record)
                  {
                      // A line without a bracketed time leaves the earlier one standing.
                      if (const auto time = time_of(record); !time.empty())
                      {
                          found.time = time;
                      }
                      if (ends_run(record))
                      {
                          found.ending = std::string(record);
                          // Set anew with each ending, so a later ending of another kind turns it
                          // back to false.
                          found.english = record.ends_with("] is English. Shutting down.");
                      }
                  });
    return found;
}

std::vector<std::string> lines_naming(std::string_view log, std::string_view name)
{
    std::vector<std::string> lines;
    for_each_line(log,
                  [&](std::string_view line)
                  {
                      // An empty name matches at the start of each line that has text; an empty
                      // line is left out.
                      const auto at = std::search(
                          line.begin(), line.end(), name.begin(), name.end(),
                          [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
                      if (at != line.end())
                      {
                          lines.emplace_back(line);
                      }
                  });
    return lines;
}
} // namespace versionlib
