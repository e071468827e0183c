#pragma once

#include <fmt/format.h>

#include <cstdint>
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

// The form of a text with a count that the player's language takes for `count`: `one` and
// `many` are the English forms (for 1 and for any other count), each language has as many forms
// as its plural rule (a .po file's Plural-Forms) tells apart.
std::string_view tr_count(std::uint64_t count, std::string_view one, std::string_view many);

namespace detail
{
// `text` with its placeholders filled; `english` where `text` does not format, which the build's
// check of each translation's placeholders rules out, so that English stays right in any case.
std::string format_translated(fmt::string_view english, std::string_view text,
                              fmt::format_args args);
} // namespace detail

// The text `english` in the player's language, its placeholders filled with `args`. The English
// text is checked against `args` at compile time.
template <class... Args>
std::string say(fmt::format_string<Args...> english, Args&&... args)
{
    const fmt::string_view original = english;
    return detail::format_translated(original,
                                     tr(std::string_view(original.data(), original.size())),
                                     fmt::make_format_args(args...));
}

// say() for a text with a count: the form of `one` or `many` that the player's language takes for
// `count`, its placeholders filled with `args` (the count among them where the text shows it).
// Both English forms are checked against `args` at compile time.
template <class... Args>
std::string say_count(std::uint64_t count, fmt::format_string<Args...> one,
                      fmt::format_string<Args...> many, Args&&... args)
{
    const fmt::string_view english = count == 1 ? fmt::string_view(one) : fmt::string_view(many);
    const fmt::string_view one_text = one;
    const fmt::string_view many_text = many;
    return detail::format_translated(english,
                                     tr_count(count,
                                              std::string_view(one_text.data(), one_text.size()),
                                              std::string_view(many_text.data(), many_text.size())),
                                     fmt::make_format_args(args...));
}
} // namespace versionlib
