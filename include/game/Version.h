#pragma once

#include "PluginInfo.h"
#include "REL/Version.h"

namespace game
{
// The game version the plugin is built for, as CMakeLists.txt names it.
inline constexpr REL::Version kBuiltForVersion{
    CORBELWICK_GAME_VERSION_MAJOR, CORBELWICK_GAME_VERSION_MINOR, CORBELWICK_GAME_VERSION_PATCH,
    CORBELWICK_GAME_VERSION_TWEAK};
} // namespace game
