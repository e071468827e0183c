/*
 * Turns a command's raw arguments into an `arguments` value and makes error texts and user input
 * fit for messages. parse_arguments walks the list and hands options to take_option, which asks
 * slot_of where a value belongs; they share one index, so a value taken is not read again as an
 * argument. The result holds views into the caller's texts, which have to outlive it. Values are
 * stored as written and turned into numbers or versions by later calls. Failures leave by the
 * exception that fail throws.
 */
#include "CommandLine.h"

#include "util/LogText.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace versionlib
{
namespace
{
std::optional<REL::Version> parse_game_version(std::string_view text)
{
    std::uint16_t parts[4];
    for (std::size_t index = 0; index < 4; ++index)
    {
        const auto dot = text.find('.');
        // A dot has to follow the first three parts and not the fourth. In "1.10.32" the third
        // part, index 2, has none, so the two sides differ and the text is refused.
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
        // The test for npos matters: npos + 1 wraps to 0, and substr would return the last part
        // again.
        text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    }
    return REL::Version(parts[0], parts[1], parts[2], parts[3]);
}

// Tells whether an argument after --id is one more id. Digits alone count, whatever the size: a
// number too large is still taken as an id and refused when it is parsed. The test for empty is
// needed because all_of is true of no characters.
bool is_decimal(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The player's language's text for the C library's error number `code`, for the errors a file
// commonly meets; none in English, and none for the others, whose words differ between systems.
std::optional<std::string_view> translated_error(int code)
{
    if (current_language() == kLanguages[0])
    {
        return std::nullopt;
    }
    constexpr std::pair<int, std::string_view> known[] = {
        {ENOENT, marked("No such file or directory")},
        {EACCES, marked("Permission denied")},
        {EISDIR, marked("Is a directory")},
        {ENOTDIR, marked("Not a directory")},
        {ENOSPC, marked("No space left on device")},
        {EROFS, marked("Read-only file system")},
        {EIO, marked("Input/output error")},
        {EMFILE, marked("Too many open files")},
        {ENAMETOOLONG, marked("File name too long")},
    };
    for (const auto& [number, text] : known)
    {
        if (number == code)
        {
            return tr(text);
        }
    }
    return std::nullopt;
}
} // namespace

std::string error_text(int code)
{
    const auto translated = translated_error(code);
    // Copied into a string at once, because a later call may overwrite the text strerror points
    // to.
    return translated ? std::string(*translated) : std::strerror(code);
}

std::string error_text(const std::error_code& error)
{
    // One of the C library's errors, or one of Windows' that stands for one of them.
    const auto condition = error.default_error_condition();
    // A system error with a match among the C library's, such as Windows' file not found for
    // ENOENT, lands in the generic category. One without keeps its own category and gets the
    // system's message.
    if (condition.category() == std::generic_category())
    {
        if (const auto translated = translated_error(condition.value()))
        {
            return std::string(*translated);
        }
    }
    return error.message();
}

std::string printable(std::string_view text)
{
    constexpr std::size_t kLimit = 80;
    auto cut = std::min(text.size(), kLimit);
    // Bytes of the form 10xxxxxx continue a character. If é fills bytes 79 and 80, the cut at 80
    // falls on its second byte and moves back to 79, dropping the letter whole.
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    {
        --cut;
    }
    // Cut first, then escaped, so the limit counts bytes of the input. The result may be longer
    // than 80, but no escape is split.
    auto out = escape_control_characters(text.substr(0, cut));
    if (cut < text.size())
    {
        out += "...";
    }
    return out;
}

namespace
{
// Where an option's value goes: a single value, the list of ids, or a flag that takes none.
struct option_slot
{
    // slot_of sets exactly one of the three. take_option tests the flag, then ids, and after that
    // dereferences `single` without a test.
    std::optional<std::string_view>* single = nullptr;
    bool* flag = nullptr;
    bool ids = false;
};

// The slot of `key` in `parsed`, when the command takes it.
std::optional<option_slot> slot_of(std::string_view key, option_set allowed, arguments& parsed)
{
    const bool pack = allowed == option_set::pack;
    const bool check = allowed == option_set::check;
    if (key == "--game-version" && allowed != option_set::none)
    {
        return option_slot{.single = &parsed.game_version};
    }
    if (key == "--pointer-size" && pack)
    {
        return option_slot{.single = &parsed.pointer_size};
    }
    if (key == "--name" && pack)
    {
        return option_slot{.single = &parsed.name};
    }
    if (key == "--id" && check)
    {
        return option_slot{.ids = true};
    }
    if (key == "--documents" && check)
    {
        return option_slot{.single = &parsed.documents};
    }
    if (key == "--mo2" && check)
    {
        return option_slot{.single = &parsed.mo2};
    }
    if (key == "--json" && check)
    {
        return option_slot{.flag = &parsed.json};
    }
    // An option that only another command takes ends here too: for check, --name is as unknown as
    // a misspelt one.
    return std::nullopt;
}

// The value of the option `arg` (whose key is `key`): after its "=", or the next argument.
std::string_view option_value(std::string_view command, std::string_view arg, std::string_view key,
                              std::span<const std::string_view> args, std::size_t& index)
{
    // Split at the first "=": "--name=a=b" gives "a=b", and "--name=" gives an empty value without
    // taking the next argument.
    const auto equals = arg.find('=');
    if (equals != std::string_view::npos)
    {
        return arg.substr(equals + 1);
    }
    if (index + 1 < args.size())
    {
        // The next argument is taken whatever it looks like, even one that starts with "-".
        return args[++index];
    }
    fail("{}: {} needs a value", command, key);
}

// The option at `index` into `parsed`, with its value; `index` moves past what it took.
void take_option(std::string_view command, std::span<const std::string_view> args,
                 std::size_t& index, option_set allowed, arguments& parsed)
{
    const auto arg = args[index];
    const auto key = arg.substr(0, arg.find('='));
    const auto slot = slot_of(key, allowed, parsed);
    if (!slot)
    {
        fail("{}: unknown option \"{}\" (try versionlib --help)", command, printable(key));
    }
    if (slot->flag)
    {
        // The key is shorter than the argument only when there was a "=", so "--json=" is refused
        // as well.
        if (key.size() != arg.size())
        {
            fail("{}: {} takes no value", command, key);
        }
        if (*slot->flag)
        {
            fail("{}: {} given twice", command, key);
        }
        *slot->flag = true;
        return;
    }
    const auto value = option_value(command, arg, key, args, index);
    if (slot->ids)
    {
        // The first value is kept unchecked, and only those after it have to be digits. --id may
        // also be repeated, each time adding to the list.
        parsed.ids.push_back(value);
        // "--id 1 2 3": the numbers that follow belong to it.
        while (index + 1 < args.size() && is_decimal(args[index + 1]))
        {
            parsed.ids.push_back(args[++index]);
        }
        return;
    }
    // Tests whether a value was stored, not what it holds, so "--name= --name=x" counts as given
    // twice.
    if (*slot->single)
    {
        fail("{}: {} given twice", command, key);
    }
    *slot->single = value;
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
        // A lone "-" and an empty argument are positional. After "--" so is everything, a second
        // "--" included.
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
    return parsed;
}

void expect_positional(std::string_view command, const arguments& parsed,
                       std::initializer_list<std::string_view> names)
{
    if (parsed.positional.size() < names.size())
    {
        // The count of those given is the index of the first one missing: with one of two given,
        // names[1] is reported.
        fail("{}: missing {} (try versionlib --help)", command,
             names.begin()[parsed.positional.size()]);
    }
    if (parsed.positional.size() > names.size())
    {
        fail("{}: unexpected argument \"{}\" (try versionlib --help)", command,
             printable(parsed.positional[names.size()]));
    }
}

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
    if (!parsed.game_version)
    {
        fail("{}: missing --game-version A.B.C.D", command);
    }
    // The dereference holds because the option is present, and for a present one
    // game_version_option returns a version or fails.
    return *game_version_option(command, parsed);
}
} // namespace versionlib
