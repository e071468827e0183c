#pragma once

#include <fmt/format.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace versionlib
{
// The texts a player reads, written in English in the code and shown in the player's language.
// Each is a fmt format string; every language's text keeps its placeholders, which the build
// checks (tools/versionlib/po), so a text formats in each language as in English.

// The languages versionlib speaks, by their two-letter codes, English first.
inline constexpr std::string_view kLanguages[] = {"en", "fr", "de", "es", "it", "ja", "pl"};

// The language of `name`, a locale or language name such as "de_DE.UTF-8", "ja-JP" or "fr", when
// versionlib speaks it; none for "C", "POSIX", an empty name or a language it does not speak.
std::optional<std::string_view> known_language(std::string_view name);

// The language of this run, by the option when given (a code it does not know gives English),
// otherwise the first of the system's preferred languages that it speaks, otherwise English.
std::string_view choose_language(std::optional<std::string_view> option,
                                 std::span<const std::string> preferred);

// Makes `code` the language of every text from now on; English unless it is one of kLanguages.
void use_language(std::string_view code);
std::string_view current_language();

// Marks an English text where it is only defined, for the catalogue; tr() or say() translates
// it where it is shown.
constexpr std::string_view marked(std::string_view english)
{
    return english;
}

// `english` in the player's language; `english` itself where the catalogue has no text for it.
std::string_view tr(std::string_view english);

// The text `english` in the player's language, its placeholders filled with `args`. The English
// text is checked against `args` at compile time.
template <class... Args>
std::string say(fmt::format_string<Args...> english, Args&&... args)
{
    const fmt::string_view original = english;
    const auto text = tr(std::string_view(original.data(), original.size()));
    try
    {
        return fmt::vformat(fmt::string_view(text.data(), text.size()),
                            fmt::make_format_args(args...));
    }
    catch (const fmt::format_error&)
    {
        // The build checks each translation's placeholders; English stays right in any case.
        return fmt::vformat(original, fmt::make_format_args(args...));
    }
}
} // namespace versionlib
