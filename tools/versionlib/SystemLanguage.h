#pragma once

#include <functional>
#include <string>
#include <vector>

namespace versionlib
{
// The languages the player's system asks for, most wanted first: on Windows the user's preferred
// display languages ("ja-JP"), elsewhere the locale that messages take (messages_locale).
std::vector<std::string> preferred_languages();

// The locale of messages as POSIX programs take it: the first of LC_ALL, LC_MESSAGES and LANG that
// `environment` gives and that is not empty, such as "de_DE.UTF-8"; empty when none is.
std::string messages_locale(const std::function<const char*(const char*)>& environment);
} // namespace versionlib
