/*
 * Turns environment variables, looked up through the function passed in, into an ordered list of
 * language names; the locale of messages is found first, since it decides whether LANGUAGE counts,
 * yet goes in last.
 */
#include "language/SystemLanguage.h"

#include <string_view>

namespace versionlib
{
std::string messages_locale(const std::function<const char*(const char*)>& environment)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = environment(name);
        if (value && *value)
        {
            return value;
        }
    }
    return {};
}

namespace
{
// C and POSIX, in any character set or with a modifier: the locale of programs that speak no
// language of their own.
bool is_c_locale(std::string_view locale)
{
    // Cut at the first "." or "@", "C.UTF-8" gives "C"; an unset locale gives an empty name.
    const auto name = locale.substr(0, locale.find_first_of(".@"));
    return name.empty() || name == "C" || name == "POSIX";
}
} // namespace

std::vector<std::string>
gettext_languages(const std::function<const char*(const char*)>& environment)
{
    const auto locale = messages_locale(environment);
    std::vector<std::string> languages;
    const char* list = environment("LANGUAGE");
    if (list && !is_c_locale(locale))
    {
        std::string_view rest(list);
        while (!rest.empty())
        {
            const auto end = rest.find(':');
            if (const auto name = rest.substr(0, end); !name.empty())
            {
                languages.emplace_back(name);
            }
            // After the last name the rest must be emptied: npos + 1 wraps to 0 and would repeat
            // it forever.
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
    }
    if (!locale.empty())
    {
        languages.push_back(locale);
    }
    return languages;
}
} // namespace versionlib
