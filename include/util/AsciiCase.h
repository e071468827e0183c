#pragma once

#include <algorithm>
#include <string_view>

// Letter case as the names this code compares fold it (the game's setting names, Steam's keys,
// the keys of INI files, language codes, drive letters): A-Z as a-z, every other unit as it is,
// whatever locale the process has set. File names are compared as Windows compares them, by
// versionlib's windows_name_key.

template <class Char>
constexpr Char ascii_lower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
constexpr bool equal_but_for_ascii_case(std::basic_string_view<Char> left,
                                        std::basic_string_view<Char> right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](Char l, Char r) { return ascii_lower(l) == ascii_lower(r); });
}

// `text` with A-Z as a-z; any string of characters.
template <class String>
String ascii_lowered(String text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](auto c) { return ascii_lower(c); });
    return text;
}
