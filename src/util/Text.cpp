/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * string of that size. Lengths are passed explicitly, so the input needs no terminator.
 */
#include "util/Text.h"

#include <windows.h>

#include <climits>

std::optional<std::wstring> widen_utf8(std::string_view text)
{
    // The Windows call takes its length as an int.
    if (text.size() > INT_MAX)
    {
        return std::nullopt;
    }
    const auto size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    // Zero also comes back for empty text, so "" gives nullopt, not an empty string.
    if (length == 0)
    {
        return std::nullopt;
    }
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length) == 0)
    {
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> narrow_utf8(std::wstring_view text)
{
    if (text.size() > INT_MAX)
    {
        return std::nullopt;
    }
    const auto size = static_cast<int>(text.size());
    // For CP_UTF8 the last two arguments must be null, or the call fails.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length == 0)
    {
        return std::nullopt;
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr,
                            nullptr) == 0)
    {
        return std::nullopt;
    }
    return result;
}
