/*
 * Shortens text for messages; the limit counts input bytes, before escaping and the dots.
 */
#include "cli/PrintableText.h"

#include "util/LogText.h"

#include <algorithm>
#include <cstddef>

namespace versionlib
{
std::string printable(std::string_view text)
{
    constexpr std::size_t kLimit = 80;
    auto cut = std::min(text.size(), kLimit);
    // Bytes 10xxxxxx continue a character: one spanning bytes 79 to 81 moves the cut to 79.
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    {
        --cut;
    }
    auto out = escape_control_characters(text.substr(0, cut));
    if (cut < text.size())
    {
        out += "...";
    }
    return out;
}
} // namespace versionlib
