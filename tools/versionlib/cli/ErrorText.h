#pragma once

#include <string>
#include <system_error>

namespace versionlib
{
// The C library's text for the error number `code`, in the player's language for the errors a
// file commonly meets.
std::string error_text(int code);
// The system's text for `error`, in the player's language when it is one of those errors.
std::string error_text(const std::error_code& error);
} // namespace versionlib
