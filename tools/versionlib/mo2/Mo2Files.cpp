/*
 * Parses two kinds of text from a Mod Organizer 2 instance, settings in Qt's INI format and a mod
 * list, and derives the instance's folders from the settings. Both readers drop a byte order mark,
 * refuse text that is not UTF-8, then go line by line and stop at the first line they cannot take,
 * giving its number, counted from 1, and the kind of fault. What was read before that line stays
 * in the result, so a caller has to look at the fault first. Escaped keys and values are put
 * together by unit_text, and settings_of() works on the parsed INI alone.
 */
#include "mo2/Mo2Files.h"

#include "files/TextLines.h"
#include "files/Utf8.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <system_error>

namespace versionlib
{
namespace
{
// Steps over one whole character at a time, so a sequence cut off at the end fails too; an empty
// text passes.
bool is_utf8(std::string_view text)
{
    while (!text.empty())
    {
        const auto character = next_utf8(text);
        if (!character)
        {
            return false;
        }
        text.remove_prefix(character->bytes);
    }
    return true;
}

std::optional<unsigned> hex_digit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// The UTF-16 units \xHHHH gives, with the text's own UTF-8 between them, as UTF-8: a pair of
// surrogates is one character, a lone one U+FFFD.
class unit_text
{
  public:
    // Takes one byte of the text at a time; a character of several bytes goes through unchanged,
    // byte by byte. The flush comes first so that the U+FFFD for a waiting surrogate stands before
    // this byte.
    void text(char c)
    {
        flush();
        out_ += c;
        bytes_ += c;
    }
    void unit(char32_t code)
    {
        // As a value of bytes holds it: one byte a unit.
        if (code < 0x100)
        {
            bytes_ += static_cast<char>(code);
        }
        else
        {
            append_utf8(bytes_, code);
        }
        if (high_ && code >= 0xDC00 && code < 0xE000)
        {
            // Each surrogate carries ten bits: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            append_utf8(out_, 0x10000 + ((*high_ - 0xD800) << 10) + (code - 0xDC00));
            high_.reset();
            return;
        }
        // Whatever comes here cannot complete a waiting high surrogate. Of two high ones in a row,
        // the first becomes U+FFFD and the second waits in its turn.
        flush();
        if (code >= 0xD800 && code < 0xDC00)
        {
            high_ = code;
        }
        else
        {
            append_utf8(out_, code >= 0xDC00 && code < 0xE000 ? 0xFFFD : code);
        }
    }
    // To be called once, at the end: it settles a surrogate still waiting and moves the text out.
    // bytes() is a separate string and is not affected.
    std::string done()
    {
        flush();
        return std::move(out_);
    }
    const std::string& bytes() const { return bytes_; }

  private:
    void flush()
    {
        if (high_)
        {
            append_utf8(out_, 0xFFFD);
            high_.reset();
        }
    }
    std::string out_;
    std::string bytes_;
    std::optional<char32_t> high_;
};

// A section or key name as Qt writes it: %XX and %UXXXX for what is not a plain letter.
std::string decoded_key(std::string_view key)
{
    unit_text out;
    for (std::size_t at = 0; at < key.size(); ++at)
    {
        const bool wide = key[at] == '%' && at + 1 < key.size() && key[at + 1] == 'U';
        const std::size_t digits = wide ? 4 : 2;
        const std::size_t start = at + (wide ? 2 : 1);
        // An escape cut short or with a wrong digit is no error: its '%' is kept as text and the
        // rest is read as usual, so "%U12" stays "%U12".
        if (key[at] == '%' && start + digits <= key.size())
        {
            char32_t code = 0;
            bool all = true;
            for (std::size_t next = start; next < start + digits && all; ++next)
            {
                const auto digit = hex_digit(key[next]);
                all = digit.has_value();
                code = code * 16 + digit.value_or(0);
            }
            if (all)
            {
                out.unit(code);
                // On the escape's last digit, as the loop's own step moves past it: in "a%20b"
                // `at` goes from 1 to 3, and the next character read is 'b'.
                at = start + digits - 1;
                continue;
            }
        }
        out.text(key[at]);
    }
    return out.done();
}

// Returns a view into `text`, cut of spaces and tabs only. Text that is all blanks needs the early
// return, as there is no first character to cut from.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A value as Qt writes it: quoted parts and unquoted ones, escapes in both, a ';' outside quotes
// starting a comment; a value of bytes (@ByteArray) holds one unit per byte.
std::optional<std::string> decoded_value(std::string_view value, bool& unterminated)
{
    // The comment cut first, outside quotes and escapes, so that the blanks before it go too.
    bool inside = false;
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        if (value[at] == '\\')
        {
            // Skips the escaped character, so that \" does not open or close a quote and \; does
            // not start a comment.
            ++at;
        }
        else if (value[at] == '"')
        {
            inside = !inside;
        }
        else if (value[at] == ';' && !inside)
        {
            value = value.substr(0, at);
            break;
        }
    }
    value = trimmed(value);
    unit_text out;
    bool quoted = false;
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        const char c = value[at];
        if (c == '"')
        {
            // The quotes are dropped and the parts joined: "a b"c in a file gives a bc. Blanks
            // inside quotes survive, since the trimming is done by now.
            quoted = !quoted;
            continue;
        }
        if (c == '\\' && at + 1 < value.size())
        {
            const char next = value[++at];
            // The two strings are read side by side by index: 'n' is at 3 in the first, and the
            // newline is at 3 in the second. An entry added to one needs its partner at the same
            // place in the other.
            static constexpr std::string_view kLetters = "abfnrtv";
            static constexpr std::string_view kMeant = "\a\b\f\n\r\t\v";
            if (next == 'x')
            {
                char32_t code = 0;
                std::size_t digits = 0;
                // Takes at most four digits and stops at the first character that is not one:
                // \xe9ab1 is the unit 0xE9AB followed by the text "1". With no digits at all the
                // unit is 0.
                while (digits < 4 && at + 1 < value.size() && hex_digit(value[at + 1]))
                {
                    code = code * 16 + *hex_digit(value[++at]);
                    ++digits;
                }
                out.unit(code);
            }
            else if (const auto letter = kLetters.find(next); letter != std::string_view::npos)
            {
                out.text(kMeant[letter]);
            }
            else if (next == '0')
            {
                out.unit(0);
            }
            else
            {
                out.text(next); // \\, \", \; and any other character as itself
            }
            continue;
        }
        out.text(c);
    }
    unterminated = quoted;
    if (quoted)
    {
        return std::nullopt;
    }
    static constexpr std::string_view kBytes = "@ByteArray(";
    // The marker is looked for in the decoded value, so it is found whether or not the value was
    // quoted in the file.
    const auto& bytes = out.bytes();
    if (bytes.starts_with(kBytes) && bytes.ends_with(')'))
    {
        // The bytes taken as UTF-8 where they are that, else each as the character of its value.
        const auto inner =
            std::string_view(bytes).substr(kBytes.size(), bytes.size() - kBytes.size() - 1);
        if (is_utf8(inner))
        {
            return std::string(inner);
        }
        std::string latin;
        for (const char byte : inner)
        {
            // Without the cast a byte above 0x7F could be negative and turn into a huge code. A
            // lone 0xE9 becomes U+00E9, two bytes in UTF-8.
            append_utf8(latin, static_cast<unsigned char>(byte));
        }
        return latin;
    }
    auto text = out.done();
    return text;
}

// The lines are views into `text`, which has to outlive them.
std::vector<std::string_view> text_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

// `text`'s lines with their numbers, a text that is no UTF-8 at the line where it stops being so.
std::optional<text_fault> not_utf8(std::string_view text)
{
    std::size_t number = 0;
    for (const auto line : text_lines(text))
    {
        ++number;
        if (!is_utf8(line))
        {
            return text_fault{number, text_fault_kind::not_utf8};
        }
    }
    return std::nullopt;
}

std::string_view without_bom(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
    {
        text.remove_prefix(3);
    }
    return text;
}
} // namespace

// Names match without regard to ASCII case. The search goes on past a matching section that lacks
// the key, so sections whose names differ only in case are all looked through.
std::optional<std::string> qt_ini::value(std::string_view section, std::string_view key) const
{
    for (const auto& [name, keys] : sections)
    {
        if (!equal_but_for_ascii_case<char>(name, section))
        {
            continue;
        }
        for (const auto& [each, value] : keys)
        {
            if (equal_but_for_ascii_case<char>(each, key))
            {
                return value;
            }
        }
    }
    return std::nullopt;
}

qt_ini_result read_qt_ini(std::string_view text)
{
    qt_ini_result result;
    text = without_bom(text);
    // Checks the whole text before any line is parsed, so a bad byte near the end is reported
    // ahead of a malformed line near the start.
    if ((result.fault = not_utf8(text)))
    {
        return result;
    }
    // Keys before any [section] are Qt's [General].
    std::string section = "General";
    std::size_t number = 0;
    for (const auto whole : text_lines(text))
    {
        ++number;
        const auto line = trimmed(whole);
        if (line.empty() || line.starts_with(';') || line.starts_with('#'))
        {
            continue;
        }
        if (line.starts_with('['))
        {
            if (!line.ends_with(']'))
            {
                result.fault = {number, text_fault_kind::section_not_closed};
                return result;
            }
            section = decoded_key(line.substr(1, line.size() - 2));
            // The lookup alone creates the section, so one without keys is still there; a heading
            // that comes again adds to the same section.
            result.ini.sections[section];
            continue;
        }
        // The first '=' divides the line, so a value may hold more of them.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)).empty())
        {
            result.fault = {number, text_fault_kind::not_a_key};
            return result;
        }
        bool unterminated = false;
        auto value = decoded_value(line.substr(equals + 1), unterminated);
        if (!value)
        {
            result.fault = {number, text_fault_kind::quote_not_closed};
            return result;
        }
        // A key written twice in a section keeps its last value.
        result.ini.sections[section][decoded_key(trimmed(line.substr(0, equals)))] =
            std::move(*value);
    }
    return result;
}

mod_list_result read_mod_list(std::string_view text)
{
    mod_list_result result;
    text = without_bom(text);
    if ((result.fault = not_utf8(text)))
    {
        return result;
    }
    std::size_t number = 0;
    for (const auto whole : text_lines(text))
    {
        ++number;
        // Only the blanks at its end: a mod's name may start with one.
        auto line = whole.substr(0, whole.find_last_not_of(" \t\r") + 1);
        // A line of blanks is empty here as well: nothing is found, and npos + 1 wraps to 0. Past
        // this test line.front() and line.substr(1) are valid.
        if (line.empty() || line.starts_with('#'))
        {
            continue;
        }
        mod_entry entry{.name = std::string(line.substr(1)), .is = mod_entry::state::enabled};
        switch (line.front())
        {
        case '+':
            break;
        case '-':
            entry.is = mod_entry::state::disabled;
            break;
        case '*':
            entry.is = mod_entry::state::foreign;
            break;
        default:
            result.fault = {number, text_fault_kind::no_mark};
            return result;
        }
        // A mark with nothing after it. An unknown mark has been refused by now, so that fault
        // wins when both apply.
        if (entry.name.empty())
        {
            result.fault = {number, text_fault_kind::no_name};
            return result;
        }
        entry.separator = entry.name.ends_with("_separator");
        result.mods.push_back(std::move(entry));
    }
    return result;
}

instance_settings settings_of(const qt_ini& ini)
{
    instance_settings settings{
        .game_name = ini.value("General", "gameName"),
        .game_path = ini.value("General", "gamePath"),
    };
    // An empty profile name counts as none, and the default of the settings stays.
    if (const auto profile = ini.value("General", "selected_profile"); profile && !profile->empty())
    {
        settings.profile = *profile;
    }
    // Has to be set before the folders are worked out, since the lambda below puts it into their
    // paths.
    settings.base = ini.value("Settings", "base_directory").value_or("");
    const auto folder = [&](std::string_view key, std::string_view fallback)
    {
        auto written = ini.value("Settings", key).value_or("");
        // A key that is absent and one that is empty both get the default folder under the base.
        if (written.empty())
        {
            written = "%BASE_DIR%/" + std::string(fallback);
        }
        // The base, when the instance's folder, leaves a path relative to it.
        static constexpr std::string_view kBase = "%BASE_DIR%";
        // The search resumes after the text just put in. A base that itself contained the
        // placeholder would otherwise be expanded without end.
        for (auto at = written.find(kBase); at != std::string::npos;
             at = written.find(kBase, at + settings.base.size()))
        {
            const bool slash =
                at + kBase.size() < written.size() &&
                (written[at + kBase.size()] == '/' || written[at + kBase.size()] == '\\');
            // With an empty base the slash goes too: "%BASE_DIR%/mods" becomes "mods", where
            // "/mods" would start at the root. With the base "D:/MO2" it becomes "D:/MO2/mods".
            written.replace(at, kBase.size() + (settings.base.empty() && slash ? 1 : 0),
                            settings.base);
        }
        return written;
    };
    settings.mods = folder("mod_directory", "mods");
    settings.profiles = folder("profiles_directory", "profiles");
    settings.overwrite = folder("overwrite_directory", "overwrite");
    return settings;
}

} // namespace versionlib
