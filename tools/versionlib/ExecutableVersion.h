#pragma once

#include "REL/Version.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

// The game's version as the plugin reads it: the ProductVersion of its executable's version
// resource, or why there is none. No result at all on a system without a reader for version
// resources, which Windows alone has.
std::optional<std::expected<REL::Version, std::string>>
read_executable_version(const std::filesystem::path& executable);
