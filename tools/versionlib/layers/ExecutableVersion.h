#pragma once

#include "REL/Version.h"

#include <expected>
#include <filesystem>
#include <string>

namespace versionlib
{
// The game's version as the plugin reads it: the ProductVersion of its executable's version
// resource, or why there is none. A file that cannot be read fails the command.
std::expected<REL::Version, std::string>
read_executable_version(const std::filesystem::path& executable);
} // namespace versionlib
