/*
 * Converts between UTF-8 bytes and code points, one character at a time. next_utf8 decodes and
 * validates the front of a text and reports how many bytes it used, so a caller can step forward
 * by that amount; append_utf8 does the reverse and checks nothing, relying on its caller for a
 * valid code.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace versionlib
{
struct utf8_character
{
    char32_t code;
    std::size_t bytes;
};

// The character at the start of `text`, none when it does not start with a well-formed UTF-8
// sequence: overlong forms, surrogates and what lies past U+10FFFF are no UTF-8.
inline std::optional<utf8_character> next_utf8(std::string_view text)
{
    if (text.empty())
    {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    // C0 and C1 could only begin overlong forms, and F5 upwards only codes past U+10FFFF, so they
    // get length 0 like stray continuation bytes.
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || length > text.size())
    {
        return std::nullopt;
    }
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t next = 1; next < length; ++next)
    {
        const auto byte = static_cast<unsigned char>(text[next]);
        if ((byte & 0xC0) != 0x80)
        {
            return std::nullopt;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    // The smallest code that needs each length, indexed by length. E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
    {
        return std::nullopt;
    }
    return utf8_character{code, length};
}

// `code`, a Unicode scalar value, appended to `out` as UTF-8.
inline void append_utf8(std::string& out, char32_t code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
} // namespace versionlib
