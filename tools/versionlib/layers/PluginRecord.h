#pragma once

#include "REL/ImageLayout.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace versionlib
{
// A plugin's identity record, the export SFSEPlugin_Version that SFSE reads before it loads the
// plugin, read from the DLL file's own bytes on every system.

struct plugin_record
{
    std::string name;
    REL::Version version;
    // The game versions it names, none of them zero, each once.
    std::vector<REL::Version> game_versions = {};
};

// The record of the DLL whose file `read` reads by offset; none when the file is not a Windows
// program, has no such export, or its record does not lie whole in the file.
std::optional<plugin_record> read_plugin_record(const REL::file_bytes& read);

// A version packed as SFSE packs it, unpacked.
REL::Version unpacked_version(std::uint32_t packed);
} // namespace versionlib
