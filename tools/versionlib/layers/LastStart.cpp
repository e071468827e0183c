/*
 * Reads two kinds of log line by line. One pass keeps the time of the last timed record and the
 * last record that ended a run; the other gathers the lines that name a plugin, by its DLL's file
 * name or by the name in its bracketed record, sorts them by their wording, and takes an error
 * number from those that tell of a failed load. The helpers work on views into the text they are
 * given, while the results own copies, so the log need not outlive them.
 */
#include "layers/LastStart.h"

#include "files/TextLines.h"

#include "util/AsciiCase.h"

#include <algorithm>

namespace versionlib
{
namespace
{
// The bracketed time that opens a record, "[2026-12-31 15:00:00.123] [SFSE] ...".
std::string time_of(std::string_view record)
{
    // A record without a leading bracket, or whose bracket never closes, gives an empty string,
    // and read_last_start then keeps the time it already has.
    if (!record.starts_with('['))
    {
        return {};
    }
    const auto close = record.find(']');
    // For "[12:00] x" the bracket closes at 6, so 5 characters from position 1 give "12:00".
    return close == std::string_view::npos ? std::string{}
                                           : std::string(record.substr(1, close - 1));
}

// The first two phrases must stand at the very end of the record, while the critical mark may
// stand anywhere in it. Letter case counts here.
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
                      if (const auto time = time_of(record); !time.empty())
                      {
                          found.time = time;
                      }
                      if (ends_run(record))
                      {
                          // A later ending replaces an earlier one, and `english` is set afresh
                          // with it, so both describe the same record. The time moves on with
                          // every timed record and may be later than the ending's.
                          found.ending = std::string(record);
                          found.english = record.ends_with("] is English. Shutting down.");
                      }
                  });
    return found;
}

namespace
{
bool same_letters(char a, char b)
{
    return ascii_lower(a) == ascii_lower(b);
}

std::string_view::size_type find_letters(std::string_view text, std::string_view part,
                                         std::string_view::size_type from = 0)
{
    // Keeps begin() + from inside the text. An empty `part` matches at `from`, except at the very
    // end, where the match equals text.end() and becomes npos, so the loop in name_in still
    // finishes.
    if (from > text.size())
    {
        return std::string_view::npos;
    }
    const auto at =
        std::search(text.begin() + from, text.end(), part.begin(), part.end(), same_letters);
    return at == text.end() ? std::string_view::npos
                            : static_cast<std::string_view::size_type>(at - text.begin());
}

bool contains(std::string_view text, std::string_view part)
{
    return find_letters(text, part) != std::string_view::npos;
}

// A file name stands alone, or after the path that leads to it, and ends where the words go on.
bool opens_name(char before)
{
    return std::string_view(" \t\\/\"'([:=").find(before) != std::string_view::npos;
}

bool closes_name(char after)
{
    // A dot is not among these marks, so "Foo.dll.bak" does not name "Foo.dll".
    return std::string_view(" \t\"')],:;").find(after) != std::string_view::npos;
}

// Where `dll` stands as a file name in `line`, or npos.
std::string_view::size_type name_in(std::string_view line, std::string_view dll)
{
    // A match inside a longer name is passed over and the search goes on one character further.
    // For "Foo.dll" in "MyFoo.dll Foo.dll", the match at 2 fails because 'y' stands before it, and
    // the one at 10 is returned.
    for (auto at = find_letters(line, dll); at != std::string_view::npos;
         at = find_letters(line, dll, at + 1))
    {
        const auto end = at + dll.size();
        if ((at == 0 || opens_name(line[at - 1])) && (end == line.size() || closes_name(line[end])))
        {
            return at;
        }
    }
    return std::string_view::npos;
}

bool is_hex(std::string_view word)
{
    // all_of is true of an empty range, so the empty word has to be ruled out first.
    return !word.empty() && std::all_of(word.begin(), word.end(),
                                        [](char c)
                                        {
                                            const char lower = ascii_lower(c);
                                            return (c >= '0' && c <= '9') ||
                                                   (lower >= 'a' && lower <= 'f');
                                        });
}

bool is_decimal(std::string_view word)
{
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A code as these logs write it: eight hex digits as GetLastError's value is often printed,
// otherwise a decimal number.
std::optional<unsigned long> code_of(std::string_view word)
{
    // Eight digits are tried as hex first, even when all are decimal: "0000007E" gives 126, and
    // "00000126" gives 294. Eight hex digits, or at most seven decimal ones, fit an unsigned long,
    // so stoul does not throw.
    if (word.size() == 8 && is_hex(word))
    {
        return std::stoul(std::string(word), nullptr, 16);
    }
    if (is_decimal(word) && word.size() < 8)
    {
        return std::stoul(std::string(word));
    }
    return std::nullopt;
}

// The words of `text`, split at blanks, each without the brackets and marks around it.
std::vector<std::string_view> words_of(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size())
    {
        // npos becomes the text's size for the last word, and `at` then steps past the end and
        // stops the loop. Blanks in a row give empty words, which are dropped.
        const auto end = std::min(text.find_first_of(" \t", at), text.size());
        auto word = text.substr(at, end - at);
        while (!word.empty() && std::string_view("([").find(word.front()) != std::string_view::npos)
        {
            word.remove_prefix(1);
        }
        while (!word.empty() &&
               std::string_view(")],:;.").find(word.back()) != std::string_view::npos)
        {
            word.remove_suffix(1);
        }
        if (!word.empty())
        {
            words.push_back(word);
        }
        at = end + 1;
    }
    return words;
}

// The Windows error of a line that could not load the plugin: "Error N" wherever it stands,
// else the first number after "couldn't load" (or "could not load"), before the handle the line
// may name.
std::optional<unsigned long> load_error(std::string_view text)
{
    const auto words = words_of(text);
    for (std::size_t index = 0; index + 1 < words.size(); ++index)
    {
        // Five letters that contain "error" are exactly that word, in whatever case. When no code
        // follows it, the search goes on to the next one.
        if (words[index].size() == 5 && contains(words[index], "error"))
        {
            if (const auto code = code_of(words[index + 1]))
            {
                return code;
            }
        }
    }
    auto marker = find_letters(text, "couldn't load");
    if (marker == std::string_view::npos)
    {
        marker = find_letters(text, "could not load");
    }
    if (marker == std::string_view::npos)
    {
        return std::nullopt;
    }
    // Starting at the marker leaves out numbers earlier in the line, such as a time.
    for (const auto word : words_of(text.substr(marker)))
    {
        // A handle printed as eight hex digits would pass code_of as an error, so the search ends
        // before it.
        if (word.size() == 6 && contains(word, "handle"))
        {
            break;
        }
        if (const auto code = code_of(word))
        {
            return code;
        }
    }
    return std::nullopt;
}

// The record SFSE prints after a plugin's path, "(00000001 Name 01020000)": its record
// version, the name the plugin's record gives and its version.
struct record_group
{
    std::string_view::size_type start, end; // of the brackets
    std::string_view name;
};

std::optional<record_group> record_in(std::string_view line)
{
    // Brackets of another shape, such as "(x86)" in a path, are passed over until a pair holds a
    // record.
    for (auto open = line.find('('); open != std::string_view::npos;
         open = line.find('(', open + 1))
    {
        const auto close = line.find(')', open);
        if (close == std::string_view::npos)
        {
            break;
        }
        const auto inside = line.substr(open + 1, close - open - 1);
        // 18 is two numbers of eight digits and the blank beside each. "00000001 Name 01020000"
        // has 22 characters, so the name is the 22 - 18 = 4 from position 9; it may hold blanks
        // itself.
        if (inside.size() >= 18 && is_hex(inside.substr(0, 8)) && inside[8] == ' ' &&
            is_hex(inside.substr(inside.size() - 8)) && inside[inside.size() - 9] == ' ')
        {
            return record_group{open, close + 1, inside.substr(9, inside.size() - 18)};
        }
    }
    return std::nullopt;
}

// The line without its record, whose numbers are no error's.
std::string without_record(std::string_view line)
{
    const auto record = record_in(line);
    // Left in place after "couldn't load", "00000001" would be read as error 1 ahead of the real
    // number.
    return record
               ? std::string(line.substr(0, record->start)) + std::string(line.substr(record->end))
               : std::string(line);
}

sfse_line_kind kind_of_line(std::string_view line)
{
    // The first phrase found decides, so a line that tells of a failed load is cannot_load
    // whatever else it says.
    if (contains(line, "couldn't load") || contains(line, "could not load"))
    {
        return sfse_line_kind::cannot_load;
    }
    if (contains(line, "incompatible with current runtime"))
    {
        return sfse_line_kind::incompatible;
    }
    if (contains(line, "reported as incompatible during query"))
    {
        return sfse_line_kind::refused_in_query;
    }
    if (contains(line, "reported as incompatible during load"))
    {
        return sfse_line_kind::refused_in_load;
    }
    if (contains(line, "no version data"))
    {
        return sfse_line_kind::no_version_data;
    }
    if (contains(line, "fatal error occurred while loading"))
    {
        return sfse_line_kind::fatal_while_loading;
    }
    if (contains(line, "loaded correctly"))
    {
        return sfse_line_kind::loaded;
    }
    return sfse_line_kind::other;
}
} // namespace

std::vector<sfse_line> sfse_lines_naming(std::string_view log, std::string_view dll,
                                         std::string_view plugin)
{
    std::vector<sfse_line> lines;
    for_each_line(log,
                  [&](std::string_view line)
                  {
                      const auto record = record_in(line);
                      if (name_in(line, dll) == std::string_view::npos &&
                          !(record && record->name == plugin))
                      {
                          return;
                      }
                      const auto kind = kind_of_line(line);
                      // load_error looks into a temporary string here, which is sound because it
                      // returns a number and no view of the text.
                      lines.push_back({.kind = kind,
                                       .line = std::string(line),
                                       .error = kind == sfse_line_kind::cannot_load
                                                    ? load_error(without_record(line))
                                                    : std::nullopt});
                  });
    return lines;
}

bool refuses(sfse_line_kind kind)
{
    // Everything but these two counts as a refusal, so a kind added to the enum does too unless it
    // is listed here.
    return kind != sfse_line_kind::loaded && kind != sfse_line_kind::other;
}
} // namespace versionlib
