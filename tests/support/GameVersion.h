#pragma once

#include "REL/LibraryFileName.h"
#include "REL/Version.h"
#include "game/Version.h"

#include <string>

// The game version the plugin is built for, which the stand-in game carries and its address
// library is written for.
inline constexpr REL::Version kGameVersion = game::kBuiltForVersion;

// The file names the plugin looks for on Steam and elsewhere.
inline std::wstring address_library_name(bool steam)
{
    const auto name = REL::database::file_name(
        kGameVersion, steam ? REL::RuntimePlatform::Steam : REL::RuntimePlatform::MicrosoftStore);
    return {name.begin(), name.end()};
}
