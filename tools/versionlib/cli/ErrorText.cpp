#include "cli/ErrorText.h"

#include "language/Translate.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace versionlib
{
namespace
{
// The player's language's text for the C library's error number `code`, for the errors a file
// commonly meets; none in English, and none for the others, whose words differ between systems.
std::optional<std::string_view> translated_error(int code)
{
    if (current_language() == kLanguages[0])
    {
        return std::nullopt;
    }
    constexpr std::pair<int, std::string_view> known[] = {
        {ENOENT, marked("No such file or directory")},
        {EACCES, marked("Permission denied")},
        {EISDIR, marked("Is a directory")},
        {ENOTDIR, marked("Not a directory")},
        {ENOSPC, marked("No space left on device")},
        {EROFS, marked("Read-only file system")},
        {EIO, marked("Input/output error")},
        {EMFILE, marked("Too many open files")},
        {ENAMETOOLONG, marked("File name too long")},
    };
    for (const auto& [number, text] : known)
    {
        if (number == code)
        {
            return tr(text);
        }
    }
    return std::nullopt;
}
} // namespace

std::string error_text(int code)
{
    const auto translated = translated_error(code);
    return translated ? std::string(*translated) : std::strerror(code);
}

std::string error_text(const std::error_code& error)
{
    // One of the C library's errors, or one of Windows' that stands for one of them.
    const auto condition = error.default_error_condition();
    if (condition.category() == std::generic_category())
    {
        if (const auto translated = translated_error(condition.value()))
        {
            return std::string(*translated);
        }
    }
    return error.message();
}
} // namespace versionlib
