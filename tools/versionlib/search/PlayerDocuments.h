#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace versionlib
{
// The Documents folders where the game and SFSE keep the player's files: My Games\Starfield,
// with its Data folder and SFSE's Logs.

struct documents_folders
{
    // The one the game in the folder uses; none when it cannot be told.
    std::optional<std::filesystem::path> game;
    // Others where a start of the game may have written its logs: on Linux the other Proton
    // prefixes of the game's Steam library (SFSE's loader added to Steam has one of its own).
    std::vector<std::filesystem::path> others;
    // Why `game` is none.
    std::string unknown;
};

// Where they are for the game in `game_folder`: on Windows the user's Documents known folder,
// wherever it was moved (into OneDrive, for one). On Linux the Documents of the Proton prefix of
// the Steam library the game is in, or of Wine's prefix (WINEPREFIX, else ~/.wine) for a game
// outside a Steam library.
documents_folders documents_for(const std::filesystem::path& game_folder);

// Steam's app id of Starfield, which names its Proton prefix.
inline constexpr const char* kStarfieldAppId = "1716740";

// The Proton prefixes' Documents folders of the Steam library that holds `game_folder` as its
// steamapps/common/<name>: the game's own first, then the others; none when it lies elsewhere.
std::vector<std::filesystem::path> proton_documents(const std::filesystem::path& game_folder);

// My Games\Starfield under `documents`, and the folders in it.
std::filesystem::path documents_starfield(const std::filesystem::path& documents);
std::filesystem::path documents_plugins(const std::filesystem::path& documents);
std::filesystem::path documents_logs(const std::filesystem::path& documents);
} // namespace versionlib
