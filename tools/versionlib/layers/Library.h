#pragma once

#include "REL/FileCheck.h"
#include "REL/Version.h"

#include <filesystem>
#include <optional>
#include <string>

namespace versionlib
{
// An address-library file as the commands read it: as the plugin reads it, bounded by what its
// header announces.

// The file at `path` checked against the game version `game`, or read as it stands without one;
// fails the command when the file cannot be opened or read.
REL::database::file_check read_library(const std::filesystem::path& path,
                                       const std::optional<REL::Version>& game);

// Where and how a problem of the file itself was met, such as "byte 57: file ends inside entry 3
// of 4", for a problem that stops the read.
std::string describe(const REL::database::problem& found, const REL::database::header_t& header);
} // namespace versionlib
