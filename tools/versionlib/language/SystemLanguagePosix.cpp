/*
 * Feeds the process environment to gettext_languages, whose order is kept unchanged.
 */
#include "language/SystemLanguage.h"

#include <cstdlib>

namespace versionlib
{
std::vector<std::string> preferred_languages()
{
    return gettext_languages([](const char* name) { return std::getenv(name); });
}
} // namespace versionlib
