#pragma once

#include <string>
#include <string_view>

namespace versionlib
{
// `text` fit for a one-line message: control bytes escaped as the log escapes them, long texts
// cut, never inside a UTF-8 sequence.
std::string printable(std::string_view text);
} // namespace versionlib
