#pragma once

#include "language/Translate.h"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace versionlib
{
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
} // namespace versionlib
