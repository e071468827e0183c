/*
 * Rewrites control characters as visible escapes, so that text with line breaks stays on one line.
 */
#include "util/LogText.h"

#include <fmt/format.h>

#include <iterator>

std::string escape_control_characters(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up would otherwise compare below 0x20 and be
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
        {
            escaped += "\\n";
        }
        else if (c == '\r')
        {
            escaped += "\\r";
        }
        else if (byte < 0x20 || byte == 0x7F)
        {
            fmt::format_to(std::back_inserter(escaped), "\\x{:02x}", byte);
        }
        else
        {
            escaped += c;
        }
    }
    return escaped;
}
