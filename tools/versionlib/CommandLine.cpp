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
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

std::string error_text(int code)
{
    std::string english = std::strerror(code);
    if (current_language() == kLanguages[0])
    {
        return english;
    }
    // The C library's words, which differ between systems, stay in English.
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
            return std::string(tr(text));
        }
    }
    return english;
}

std::string printable(std::string_view text)
{
    constexpr std::size_t kLimit = 80;
    auto cut = std::min(text.size(), kLimit);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    {
        --cut;
    }
    auto out = escape_control_characters(text.substr(0, cut));
    if (cut < text.size())
    {
        out += "...";
    }
    return out;
}

arguments parse_arguments(std::string_view command, std::span<const std::string_view> args,
                          option_set allowed)
{
    arguments parsed;
    bool options_done = false;
    for (std::size_t index = 0; index < args.size(); ++index)
    {
        const auto arg = args[index];
        if (options_done || arg == "-" || !arg.starts_with("-"))
        {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            options_done = true;
            continue;
        }

        const auto equals = arg.find('=');
        const auto key = arg.substr(0, equals);
        std::optional<std::string_view>* single = nullptr;
        bool is_id = false;
        if (key == "--game-version" && allowed != option_set::none)
        {
            single = &parsed.game_version;
        }
        else if (key == "--pointer-size" && allowed == option_set::pack)
        {
            single = &parsed.pointer_size;
        }
        else if (key == "--name" && allowed == option_set::pack)
        {
            single = &parsed.name;
        }
        else if (key == "--id" && allowed == option_set::check)
        {
            is_id = true;
        }
        else
        {
            fail("{}: unknown option \"{}\" (try versionlib --help)", command, printable(key));
        }

        std::string_view value;
        if (equals != std::string_view::npos)
        {
            value = arg.substr(equals + 1);
        }
        else if (index + 1 < args.size())
        {
            value = args[++index];
        }
        else
        {
            fail("{}: {} needs a value", command, key);
        }

        if (is_id)
        {
            parsed.ids.push_back(value);
            // "--id 1 2 3": the numbers that follow belong to it.
            while (index + 1 < args.size() && is_decimal(args[index + 1]))
            {
                parsed.ids.push_back(args[++index]);
            }
        }
        else if (*single)
        {
            fail("{}: {} given twice", command, key);
        }
        else
        {
            *single = value;
        }
    }
    return parsed;
}

void expect_positional(std::string_view command, const arguments& parsed,
                       std::initializer_list<std::string_view> names)
{
    if (parsed.positional.size() < names.size())
    {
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
    return *game_version_option(command, parsed);
}
} // namespace versionlib
