#pragma once

#include <source_location>
#include <string_view>

// Logs `message` at critical level, shows it in a message box behind the caller's file and
// line, and ends the process with exit code 1.
[[noreturn]] void report_and_fail(std::string_view message,
                                  std::source_location location = std::source_location::current());
