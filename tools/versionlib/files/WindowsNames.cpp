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
struct decoded
{
    char32_t code;
    std::size_t bytes;
};

// The character of the Basic Multilingual Plane at the start of `text`, none when the text does
// not start with one well-formed UTF-8 sequence of it (overlong forms and surrogates included).
// Characters beyond that plane are none too: Windows upper-cases none of them.
std::optional<decoded> plane_character(std::string_view text)
{
    const auto byte = [&](std::size_t index)
    {
        return static_cast<unsigned char>(text[index]);
    };
    const auto follows = [&](std::size_t index)
    {
        return index < text.size() && (byte(index) & 0xC0) == 0x80;
    };
    const auto lead = byte(0);
    if (lead < 0x80)
    {
        return decoded{lead, 1};
    }
    if ((lead & 0xE0) == 0xC0 && follows(1))
    {
        const char32_t code = ((lead & 0x1F) << 6) | (byte(1) & 0x3F);
        return code >= 0x80 ? std::optional(decoded{code, 2}) : std::nullopt;
    }
    if ((lead & 0xF0) == 0xE0 && follows(1) && follows(2))
    {
        const char32_t code = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        return code >= 0x800 && !surrogate ? std::optional(decoded{code, 3}) : std::nullopt;
    }
    return std::nullopt;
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
