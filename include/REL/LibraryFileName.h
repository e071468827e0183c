#pragma once

#include "REL/RuntimePlatform.h"
#include "REL/Version.h"

#include <string>

namespace REL::database
{
// The address library's file name for a game version and store: versionlib-A-B-C-D.bin on
// Steam, and the store's number after the version elsewhere (versionlib-A-B-C-D-1.bin).
std::string file_name(const Version& version, RuntimePlatform platform);
} // namespace REL::database
