#include "files/WindowsNames.h"

#include "files/Utf8.h"
#include "files/WindowsUpperCase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

namespace versionlib
{
namespace
{
// The character of the Basic Multilingual Plane at the start of `text`, none when the text does
// not start with one well-formed UTF-8 sequence of it. Characters beyond that plane are none
// too: Windows upper-cases none of them.
std::optional<utf8_character> plane_character(std::string_view text)
{
    const auto character = next_utf8(text);
    if (!character || character->code > 0xFFFF)
    {
        return std::nullopt;
    }
    return character;
}

char32_t upper_of(char32_t code)
{
    const auto& table = upper_case::kRuns;
    const auto after = std::upper_bound(std::begin(table), std::end(table), code,
                                        [](char32_t value, const upper_case::run& run)
                                        { return value < run.first; });
    if (after == std::begin(table))
    {
        return code;
    }
    const auto& run = *std::prev(after);
    if (code > run.last || (code - run.first) % run.step != 0)
    {
        return code;
    }
    return static_cast<char32_t>(static_cast<std::int32_t>(code) + run.delta);
}
} // namespace

std::string windows_name_key(std::string_view utf8)
{
    std::string key;
    key.reserve(utf8.size());
    while (!utf8.empty())
    {
        const auto character = plane_character(utf8);
        if (!character)
        {
            // A character beyond the plane, or a byte of no character: as it is written.
            key += utf8.front();
            utf8.remove_prefix(1);
            continue;
        }
        append_utf8(key, upper_of(character->code));
        utf8.remove_prefix(character->bytes);
    }
    return key;
}
} // namespace versionlib
