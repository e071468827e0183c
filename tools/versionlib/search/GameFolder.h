#pragma once

#include "REL/ImageLayout.h"
#include "REL/RuntimePlatform.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace versionlib
{
// A game's folder as the plugin finds its way in it: the executable, the store the copy comes
// from, and the address library the plugin looks for. The game finds each of its files there
// whatever the case of its name, on Linux too (find_in_folder).

using store = REL::RuntimePlatform;

store other_store(store platform);

// The store's name for the player: "Steam" or "Microsoft Store".
std::string_view store_name(store platform);

// Data\SFSE\Plugins, relative to the game's folder: where SFSE loads plugins from.
std::filesystem::path plugins_folder();

// The game's executable as the game names it, which the messages name it by whatever its case.
inline constexpr std::string_view kExecutableName = "Starfield.exe";

// The game's executable in `folder`, and whether it is there.
std::filesystem::path executable_in(const std::filesystem::path& folder);
bool has_executable(const std::filesystem::path& folder);

// Steam's copy of the game loads steam_api64.dll from its folder, which the plugin tells Steam by.
store store_of(const std::filesystem::path& folder);

// Data\SFSE\Plugins\versionlib-A-B-C-D.bin on Steam, versionlib-A-B-C-D-1.bin from the Microsoft
// Store, relative to the game's folder.
std::filesystem::path library_path(const REL::Version& version, store platform);

// The game's folder when `file` lies in its Data\SFSE\Plugins: a folder with the executable.
std::optional<std::filesystem::path> game_folder_of(const std::filesystem::path& file);

// How much of the executable's start is read for its headers: they lie there as in memory.
inline constexpr std::size_t kExecutableHeaderBytes = 64 * 1024;
} // namespace versionlib
