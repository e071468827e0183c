#pragma once

#include "PluginInfo.h"
#include "REL/Version.h"

#include <string>

// The game version the plugin is built for, which the stand-in game carries and its address
// library is written for.
inline constexpr REL::Version kGameVersion{
    CORBELWICK_GAME_VERSION_MAJOR, CORBELWICK_GAME_VERSION_MINOR, CORBELWICK_GAME_VERSION_PATCH,
    CORBELWICK_GAME_VERSION_TWEAK};

// The file names the plugin looks for on Steam and elsewhere.
inline std::wstring address_library_name(bool steam)
{
    const auto version = kGameVersion.text("-");
    return L"versionlib-" + std::wstring(version.begin(), version.end()) + (steam ? L"" : L"-1") +
           L".bin";
}
