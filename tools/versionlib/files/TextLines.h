#pragma once

#include <string_view>

namespace versionlib
{
// Calls `each` with every line of `text`, without its line end ("\n" or "\r\n"); a last line
// without one counts, an empty text has none.
template <class Each>
void for_each_line(std::string_view text, Each each)
{
    while (!text.empty())
    {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
        {
            line.remove_suffix(1);
        }
        each(line);
        if (end == std::string_view::npos)
        {
            break;
        }
        text.remove_prefix(end + 1);
    }
}
} // namespace versionlib
