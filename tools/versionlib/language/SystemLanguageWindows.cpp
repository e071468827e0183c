#include "language/SystemLanguage.h"

#include "util/Text.h"

#include <windows.h>

namespace versionlib
{
std::vector<std::string> preferred_languages()
{
    // A list of names such as "ja-JP", each ended by a null, the list by one more.
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0)
    {
        return {};
    }
    std::wstring names(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size))
    {
        return {};
    }
    std::vector<std::string> languages;
    for (std::size_t start = 0; start < names.size() && names[start] != L'\0';)
    {
        const auto end = names.find(L'\0', start);
        const auto name = std::wstring_view(names).substr(start, end - start);
        languages.push_back(narrow_utf8(name).value_or(std::string{}));
        start = end == std::wstring::npos ? names.size() : end + 1;
    }
    return languages;
}
} // namespace versionlib
