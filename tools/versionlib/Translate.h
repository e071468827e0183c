#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace versionlib
{
// A text for the player, written in English in the code and marked here so that it can be shown
// in the player's language. It is a fmt format string whose placeholders every language keeps.
constexpr std::string_view tr(std::string_view english)
{
    return english;
}

// The text `english` in the player's language, its placeholders filled with `args`.
template <class... Args>
std::string say(std::string_view english, const Args&... args)
{
    return fmt::vformat(tr(english), fmt::make_format_args(args...));
}
} // namespace versionlib
