#pragma once

#include "REL/Version.h"
#include "Translate.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace versionlib
{
// What every command shares: its exit statuses, its one-line failure, texts fit for a message,
// and its arguments.

// The exit statuses of versionlib.
inline constexpr int kVersionlibOk = 0;
inline constexpr int kVersionlibCheckFailed = 1; // check found problems, each on its own lines
inline constexpr int kVersionlibBadInput = 2;    // bad arguments or unreadable input, one line

// Ends the command with one line on stderr and kVersionlibBadInput; the text is already free of
// line breaks, and in the player's language (say).
struct command_error
{
    std::string message;
};

template <class... Args>
[[noreturn]] void fail(fmt::format_string<Args...> format, Args&&... args)
{
    throw command_error{say(format, std::forward<Args>(args)...)};
}

// The C library's text for the error number `code`, in the player's language for the errors a
// file commonly meets.
std::string error_text(int code);
// The system's text for `error`, in the player's language when it is one of those errors.
std::string error_text(const std::error_code& error);

// `text` fit for a one-line message: control bytes escaped as the log escapes them, long texts
// cut, never inside a UTF-8 sequence.
std::string printable(std::string_view text);

// The whole of `text` as a number in `base`: no sign, no blanks, no overflow.
template <class T>
std::optional<T> parse_number(std::string_view text, int base = 10)
{
    T value{};
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || at != end)
    {
        return std::nullopt;
    }
    return value;
}

// A command's arguments: its positional ones in order and the options it takes.
struct arguments
{
    std::vector<std::string_view> positional;
    std::optional<std::string_view> game_version;
    std::optional<std::string_view> pointer_size;
    std::optional<std::string_view> name;
    std::vector<std::string_view> ids;
    std::optional<std::string_view> documents;
    std::optional<std::string_view> mo2;
    bool json = false;
};

// The options a command takes besides none: pack's, or check's.
enum class option_set
{
    none,
    pack,
    check,
};

// Options in the forms "--option VALUE" and "--option=VALUE", a flag (--json) alone; "--" ends
// them. An option the command does not take, or one given twice, fails the command.
arguments parse_arguments(std::string_view command, std::span<const std::string_view> args,
                          option_set allowed);

// Fails the command unless it got exactly the positional arguments `names`.
void expect_positional(std::string_view command, const arguments& parsed,
                       std::initializer_list<std::string_view> names);

// --game-version when given; fails the command when it is not A.B.C.D.
std::optional<REL::Version> game_version_option(std::string_view command, const arguments& parsed);

// --game-version, which the command needs.
REL::Version require_game_version(std::string_view command, const arguments& parsed);
} // namespace versionlib
