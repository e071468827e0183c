#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace versionlib
{
// The versionlib command line, kept apart from main() so tests can drive it in-process. `args`
// are the arguments after the program name. Results go to `out`, diagnostics to `err`.
int run_versionlib(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);
} // namespace versionlib
