#pragma once

#include <functional>
#include <string>
#include <vector>

namespace versionlib
{
// The languages the player's system asks for, most wanted first: on Windows the user's preferred
// display languages ("ja-JP"), elsewhere those gettext takes (gettext_languages).
std::vector<std::string> preferred_languages();

// The locale of messages as POSIX programs take it: the first of LC_ALL, LC_MESSAGES and LANG that
// `environment` gives and that is not empty, such as "de_DE.UTF-8"; empty when none is.
std::string messages_locale(const std::function<const char*(const char*)>& environment);

// The languages messages take as gettext takes them from `environment`: LANGUAGE's list, its
// names separated by colons ("de_DE:de:en"), unless the locale of messages is C or POSIX (in any
// character set, such as C.UTF-8) or none is set, in which case LANGUAGE does not count; then the
// locale of messages.
std::vector<std::string>
gettext_languages(const std::function<const char*(const char*)>& environment);
} // namespace versionlib
