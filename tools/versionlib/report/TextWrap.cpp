#include "report/TextWrap.h"

#include "report/DisplayWidths.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace versionlib
{
namespace
{
// A continuation stands this much further in than its line.
constexpr std::size_t kHangingIndent = 4;
// COLUMNS above this is taken for a mistake, not a console.
constexpr std::size_t kMostColumns = 100000;

struct decoded
{
    char32_t code;
    std::size_t bytes;
};

// The character at the start of `text`, which is not empty; a byte that starts no UTF-8
// sequence is a character of its own.
decoded decode(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length <= 1 || length > text.size())
    {
        return {lead, 1};
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index)
    {
        const auto next = static_cast<unsigned char>(text[index]);
        if ((next & 0xC0) != 0x80)
        {
            return {lead, 1};
        }
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

std::size_t columns_of(char32_t code)
{
    const auto& table = display::kWidths;
    const auto after = std::upper_bound(std::begin(table), std::end(table), code,
                                        [](char32_t value, const display::width_range& range)
                                        { return value < range.first; });
    if (after == std::begin(table))
    {
        return 1;
    }
    const auto& range = *std::prev(after);
    return code <= range.last ? range.columns : 1;
}

// East Asian punctuation that closes, which no line starts with, and that opens, which none
// ends with.
bool closes(char32_t code)
{
    constexpr std::u32string_view kClosing =
        U"、。，．・：；？！）」』】〕〉》ー…ぁぃぅぇぉっゃゅょァィゥェォッャュョ";
    return kClosing.find(code) != std::u32string_view::npos;
}

bool opens(char32_t code)
{
    constexpr std::u32string_view kOpening = U"（「『【〔〈《";
    return kOpening.find(code) != std::u32string_view::npos;
}

// A piece of a line that is never broken, and whether a space comes before it.
struct piece
{
    std::string_view text;
    std::size_t columns = 0;
    bool after_space = false;
};

// Marks, for each byte of `line`, whether it lies inside one of `whole` and may not end a piece.
std::vector<bool> held_together(std::string_view line, std::span<const std::string> whole)
{
    std::vector<bool> inside(line.size() + 1, false);
    for (const auto& each : whole)
    {
        if (each.empty())
        {
            continue;
        }
        for (auto at = line.find(each); at != std::string_view::npos; at = line.find(each, at + 1))
        {
            std::fill(inside.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                      inside.begin() + static_cast<std::ptrdiff_t>(at + each.size()), true);
        }
    }
    return inside;
}

// `body`, a line without its indent, cut where it may be broken.
std::vector<piece> pieces_of(std::string_view body, std::span<const std::string> whole)
{
    // held[i]: the line may not be broken before byte i.
    const auto held = held_together(body, whole);
    std::vector<piece> found;
    std::size_t start = 0;
    bool space_before = false;
    char32_t previous = 0;
    std::size_t previous_columns = 0;
    const auto finish = [&](std::size_t end)
    {
        if (end > start)
        {
            const auto text = body.substr(start, end - start);
            found.push_back({text, display_width(text), space_before});
            space_before = false;
        }
    };
    for (std::size_t at = 0; at < body.size();)
    {
        const auto [code, bytes] = decode(body.substr(at));
        if (code == U' ' && !held[at])
        {
            finish(at);
            space_before = true;
            at += bytes;
            start = at;
            previous = 0;
            previous_columns = 0;
            continue;
        }
        const auto columns = columns_of(code);
        if (at > start && !held[at] && (columns == 2 || previous_columns == 2) && !closes(code) &&
            !opens(previous))
        {
            finish(at);
            start = at;
        }
        previous = code;
        previous_columns = columns;
        at += bytes;
    }
    finish(body.size());
    return found;
}

void wrap_line(std::string_view line, std::size_t columns, std::span<const std::string> whole,
               std::string& out)
{
    if (display_width(line) <= columns)
    {
        out += line;
        return;
    }
    const auto indent = std::min(line.find_first_not_of(' '), line.size());
    // Under the line's text, but never at column 0 nor so far in that no text has room.
    const auto hanging = std::max<std::size_t>(1, std::min(indent + kHangingIndent, columns / 2));
    std::string current(indent, ' ');
    std::size_t width = indent;
    bool empty = true;
    for (const auto& each : pieces_of(line.substr(indent), whole))
    {
        const std::size_t space = each.after_space && !empty ? 1 : 0;
        if (!empty && width + space + each.columns > columns)
        {
            out += current;
            out += '\n';
            current.assign(hanging, ' ');
            width = hanging;
            empty = true;
        }
        if (each.after_space && !empty)
        {
            current += ' ';
            ++width;
        }
        current += each.text;
        width += each.columns;
        empty = false;
    }
    out += current;
}
} // namespace

std::size_t display_width(std::string_view text)
{
    std::size_t width = 0;
    while (!text.empty())
    {
        const auto [code, bytes] = decode(text);
        width += columns_of(code);
        text.remove_prefix(bytes);
    }
    return width;
}

std::size_t screen_columns(const char* columns_variable, std::optional<std::size_t> console)
{
    if (columns_variable)
    {
        const std::string_view text(columns_variable);
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc{} && end == text.data() + text.size() && value > 0 &&
            value <= kMostColumns)
        {
            return value;
        }
    }
    return console && *console > 0 ? *console : kColumnsWithoutConsole;
}

std::string wrapped(std::string_view text, std::size_t columns, std::span<const std::string> whole)
{
    std::string out;
    while (!text.empty())
    {
        const auto end = text.find('\n');
        wrap_line(text.substr(0, end), columns, whole, out);
        if (end == std::string_view::npos)
        {
            break;
        }
        out += '\n';
        text.remove_prefix(end + 1);
    }
    return out;
}
} // namespace versionlib
