/*
 * Joins a version's four parts into text and reads UTF-16 text back into a version. The reader
 * cuts the text at each dot and hands every piece to the part parser, whose first failure fails
 * the whole parse. Parts the text lacks stay 0, so "1.10" gives 1, 10, 0, 0.
 */
#include "REL/Version.h"

#include <fmt/format.h>

#include <limits>

namespace REL
{
std::string Version::text(std::string_view separator) const
{
    return fmt::format("{}{}{}{}{}{}{}", parts_[0], separator, parts_[1], separator, parts_[2],
                       separator, parts_[3]);
}

namespace
{
bool is_blank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool is_digit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// One part: blanks, an optional sign, digits up to the first non-digit.
std::optional<std::int32_t> parse_part(std::u16string_view piece)
{
    std::size_t at = 0;
    while (at < piece.size() && is_blank(piece[at]))
    {
        ++at;
    }
    bool negative = false;
    if (at < piece.size() && (piece[at] == u'+' || piece[at] == u'-'))
    {
        negative = piece[at] == u'-';
        ++at;
    }
    // A piece without a digit fails, so "1..2" is refused.
    if (at == piece.size() || !is_digit(piece[at]))
    {
        return std::nullopt;
    }
    std::int64_t value = 0;
    // One above the int32 maximum, so that -2147483648 gets through before its sign is applied;
    // the later check refuses +2147483648. Testing after each digit also keeps the int64 from
    // overflowing.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; at < piece.size() && is_digit(piece[at]); ++at)
    {
        value = value * 10 + (piece[at] - u'0');
        if (value > limit)
        {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}
} // namespace

std::optional<Version> parse_version_text(std::u16string_view text)
{
    std::array<std::uint16_t, 4> parts{};
    std::size_t index = 0;
    // Like getline on '.': a trailing separator starts no further piece.
    while (index < parts.size() && !text.empty())
    {
        const auto dot = text.find(u'.');
        const auto piece = text.substr(0, dot);
        text = dot == std::u16string_view::npos ? std::u16string_view{} : text.substr(dot + 1);

        const auto value = parse_part(piece);
        if (!value)
        {
            return std::nullopt;
        }
        // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
        parts[index++] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value));
    }
    return Version{parts[0], parts[1], parts[2], parts[3]};
}
} // namespace REL
