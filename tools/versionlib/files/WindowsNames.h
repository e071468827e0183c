#pragma once

#include <string>
#include <string_view>

namespace versionlib
{
// The key by which Windows compares file names: two names are the same name when their keys are
// equal. Windows upper-cases each UTF-16 unit by one table (WindowsUpperCase.h) and compares the
// units as numbers; this upper-cases UTF-8 by that table, and bytes that are not UTF-8 stay as
// they are.
std::string windows_name_key(std::string_view utf8);
} // namespace versionlib
