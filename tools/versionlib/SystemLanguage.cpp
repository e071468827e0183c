/*
 * Asks the caller's lookup for each variable in turn, passing over null and empty values alike,
 * and copies the first other value.
 */
#include "SystemLanguage.h"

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
} // namespace versionlib
