/*
 * Turns a command's arguments into an arguments struct and builds the usage text, both driven by
 * the table kOptions. parse_arguments() walks the list once, sends options through take_option(),
 * which stores each value by way of the member pointer in the option's slot, and then looks for
 * needed options that did not come. The values are views of the caller's text, which must outlive
 * the result. Commands check the number of positional arguments and the game version afterwards
 * with the functions at the end.
 */
#include "cli/CommandLine.h"

#include "cli/CommandError.h"
#include "cli/ParseNumber.h"
#include "cli/PrintableText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace versionlib
{
namespace
{
// Takes exactly four parts. A dot must follow each of the first three and none the last: "1.10.32"
// fails at index 2 for want of a dot, "1.2.3.4.5" at index 3 because one is left. Each part must
// also parse as a 16-bit number.
std::optional<REL::Version> parse_game_version(std::string_view text)
{
    std::uint16_t parts[4];
    for (std::size_t index = 0; index < 4; ++index)
    {
        const auto dot = text.find('.');
        if ((dot == std::string_view::npos) != (index == 3))
        {
            return std::nullopt;
        }
        const auto part = parse_number<std::uint16_t>(text.substr(0, dot));
        if (!part)
        {
            return std::nullopt;
        }
        parts[index] = *part;
        text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    }
    return REL::Version(parts[0], parts[1], parts[2], parts[3]);
}

bool is_decimal(std::string_view text)
{
    // The test for empty text is needed because all_of is true of an empty range.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

namespace
{
// The option spelt `key`, when the command takes it.
const option* option_of(std::string_view key, option_set allowed)
{
    for (const auto& known : kOptions)
    {
        // The forms are bits, and one in common with those allowed is enough. An option that
        // exists but belongs to another command is treated as unknown.
        if (known.spelling == key && (known.taken_by & static_cast<command_forms>(allowed)) != 0)
        {
            return &known;
        }
    }
    return nullptr;
}

// The value of the option `arg` (whose key is `key`): after its "=", or the next argument.
std::string_view option_value(std::string_view command, std::string_view arg, std::string_view key,
                              std::span<const std::string_view> args, std::size_t& index)
{
    const auto equals = arg.find('=');
    if (equals != std::string_view::npos)
    {
        // Text after "=" counts even when empty: "--name=" gives an empty value and does not take
        // the next argument.
        return arg.substr(equals + 1);
    }
    if (index + 1 < args.size())
    {
        // Takes the next argument whatever it looks like, a leading dash included, and moves the
        // caller's index so that the loop does not read it again.
        return args[++index];
    }
    fail("{}: {} needs a value", command, key);
}

// The option at `index` into `parsed`, with its value; `index` moves past what it took.
void take_option(std::string_view command, std::span<const std::string_view> args,
                 std::size_t& index, option_set allowed, arguments& parsed)
{
    const auto arg = args[index];
    // Cut at the first "=", so "--name=a=b" has the key "--name" and the value "a=b". Without one,
    // find gives npos and substr the whole argument.
    const auto key = arg.substr(0, arg.find('='));
    const auto* taken = option_of(key, allowed);
    if (!taken)
    {
        fail("{}: unknown option \"{}\" (try versionlib --help)", command, printable(key));
    }
    // Flags are settled before option_value() is called, which would otherwise take the next
    // argument as their value.
    if (const auto* flag = std::get_if<bool arguments::*>(&taken->slot))
    {
        // The key is shorter than the argument only when a "=" was there.
        if (key.size() != arg.size())
        {
            fail("{}: {} takes no value", command, key);
        }
        if (parsed.**flag)
        {
            fail("{}: {} given twice", command, key);
        }
        parsed.** flag = true;
        return;
    }
    const auto value = option_value(command, arg, key, args, index);
    if (const auto* list = std::get_if<std::vector<std::string_view> arguments::*>(&taken->slot))
    {
        // A list may be given repeatedly and grows each time, unlike flags and single values. The
        // first value is stored without a check for digits.
        auto& values = parsed.**list;
        values.push_back(value);
        // "--id 1 2 3": the numbers that follow belong to it.
        while (index + 1 < args.size() && is_decimal(args[index + 1]))
        {
            values.push_back(args[++index]);
        }
        return;
    }
    auto& single = parsed.*std::get<std::optional<std::string_view> arguments::*>(taken->slot);
    if (single)
    {
        fail("{}: {} given twice", command, key);
    }
    single = value;
}

// Tells whether an option came, by the type its slot points to. A single value given as empty text
// still counts, since the optional is set.
bool given(const arguments& parsed, const option& known)
{
    return std::visit(
        [&](auto slot)
        {
            const auto& value = parsed.*slot;
            using value_type = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<value_type, bool>)
            {
                return value;
            }
            else if constexpr (std::is_same_v<value_type, std::vector<std::string_view>>)
            {
                return !value.empty();
            }
            else
            {
                return value.has_value();
            }
        },
        known.slot);
}

// How an option shows in the usage: "--name TEXT", "--id N ...", "--json", in brackets unless the
// form needs it.
std::string usage_of(const option& known, command_forms form)
{
    std::string shown(known.spelling);
    if (!known.value.empty())
    {
        shown += ' ';
        shown += known.value;
    }
    if (std::holds_alternative<std::vector<std::string_view> arguments::*>(known.slot))
    {
        shown += " ...";
    }
    return (known.needed_by & form) != 0 ? shown : "[" + shown + "]";
}
} // namespace

arguments parse_arguments(std::string_view command, std::span<const std::string_view> args,
                          option_set allowed)
{
    arguments parsed;
    bool options_done = false;
    for (std::size_t index = 0; index < args.size(); ++index)
    {
        const auto arg = args[index];
        // A lone "-" and an empty argument are positional, and so is everything after "--", even
        // with a leading dash.
        if (options_done || arg == "-" || !arg.starts_with("-"))
        {
            parsed.positional.push_back(arg);
        }
        else if (arg == "--")
        {
            options_done = true;
        }
        else
        {
            take_option(command, args, index, allowed, parsed);
        }
    }
    // Runs after the whole list has been read, because options may come in any order.
    for (const auto& known : kOptions)
    {
        if ((known.needed_by & static_cast<command_forms>(allowed)) != 0 && !given(parsed, known))
        {
            // TRANSLATORS: the command, then the option and its value, as in "pack: missing
            // --game-version A.B.C.D".
            fail("{}: missing {} {}", command, known.spelling, known.value);
        }
    }
    return parsed;
}

// Lays out the usage to follow "usage: ", so indent should be the width of that text. Options come
// from kOptions by each line's form; a form of 0 has no bit in common with any option and shows
// none.
std::string usage_lines(std::size_t indent)
{
    // A command's line: its name, the positional arguments before the options and those after.
    struct usage_line
    {
        std::string_view command;
        std::string_view before;
        command_forms form;
        std::string_view after;
    };
    constexpr usage_line kLines[] = {
        {"check", "[GAME-FOLDER]", kCheckGame, ""},
        {"check", "FILE", kCheckFile, ""},
        {"dump", "FILE", 0, ""},
        {"pack", "", kPack, "IN.csv OUT.bin"},
        {"--help", "", 0, ""},
    };
    // Past 80 columns the options go on under the command's first argument, the last arguments
    // do not.
    constexpr std::size_t kWidth = 80;
    std::string lines;
    for (const auto& line : kLines)
    {
        std::string current(indent, ' ');
        current += "versionlib ";
        current += line.command;
        // The column of the first argument. With an indent of 7, "versionlib check" ends at 23
        // characters and under is 24; a wrapped line starts with 23 blanks, and the blank that add
        // puts before each piece makes up the last one.
        const auto under = current.size() + 1;
        const auto add = [&](std::string_view piece, bool may_wrap)
        {
            // Counts the blank before the piece; a line of exactly 80 characters still fits.
            if (may_wrap && current.size() + 1 + piece.size() > kWidth)
            {
                lines += current + '\n';
                current.assign(under - 1, ' ');
            }
            current += ' ';
            current += piece;
        };
        // Empty parts are skipped, or their separating blank would remain in the line.
        if (!line.before.empty())
        {
            add(line.before, false);
        }
        for (const auto& known : kOptions)
        {
            if ((known.taken_by & line.form) != 0)
            {
                add(usage_of(known, line.form), true);
            }
        }
        if (!line.after.empty())
        {
            add(line.after, false);
        }
        lines += current + '\n';
    }
    // The first line follows "usage: " instead of its width in blanks.
    lines.erase(0, indent);
    return lines;
}

void expect_positional(std::string_view command, const arguments& parsed,
                       std::initializer_list<std::string_view> names)
{
    if (parsed.positional.size() < names.size())
    {
        // The count of arguments present is the index of the first name without one: with IN.csv
        // and OUT.bin expected and one given, it names OUT.bin.
        fail("{}: missing {} (try versionlib --help)", command,
             names.begin()[parsed.positional.size()]);
    }
    if (parsed.positional.size() > names.size())
    {
        // Names the first argument too many, the one right after those expected.
        fail("{}: unexpected argument \"{}\" (try versionlib --help)", command,
             printable(parsed.positional[names.size()]));
    }
}

// An absent option gives an empty result, a malformed one ends the command, so callers need not
// tell the two apart.
std::optional<REL::Version> game_version_option(std::string_view command, const arguments& parsed)
{
    if (!parsed.game_version)
    {
        return std::nullopt;
    }
    const auto version = parse_game_version(*parsed.game_version);
    if (!version)
    {
        fail("{}: bad --game-version \"{}\": expected four decimal parts from 0 to 65535, "
             "such as 1.10.32.0",
             command, printable(*parsed.game_version));
    }
    return *version;
}

REL::Version require_game_version(std::string_view command, const arguments& parsed)
{
    // The parser fails a command that needs it and did not get it.
    const auto version = game_version_option(command, parsed);
    if (!version)
    {
        // A mistake in the option table and not in the user's input, hence no command_error;
        // run_versionlib() reports such an exception as an internal error.
        throw std::logic_error("--game-version is not among the command's needs");
    }
    return *version;
}
} // namespace versionlib
