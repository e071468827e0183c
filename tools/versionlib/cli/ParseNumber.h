#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace versionlib
{
// The whole of `text` as a number in `base`: no sign, no blanks, no overflow.
template <class T>
std::optional<T> parse_number(std::string_view text, int base = 10)
{
    T value{};
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || at != end)
    {
        return std::nullopt;
    }
    return value;
}
} // namespace versionlib
