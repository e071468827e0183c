#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace versionlib
{
// Where a player's game is when versionlib is not run in it: the folder around the current one
// when that is the game's Data\SFSE\Plugins or a part of it, else the folders Steam and the Xbox
// app install it to.

// Steam's app id of Starfield: <library>\steamapps\common\Starfield holds it.
inline constexpr std::string_view kStarfieldApp = "1716740";

// A Steam folder to look in, and where it was named: a registry value on Windows; on Linux the
// folder is itself the place, and `source` is empty.
struct steam_root
{
    std::filesystem::path folder;
    std::string source;
};

// The places this system's players' games may be, as each system's part finds them.
struct search_places
{
    std::vector<steam_root> steam = {};
    // The places that named no folder, each as a line for the player (of a list, not indented).
    std::vector<std::string> unnamed = {};
    // The Xbox app's <folder>\Starfield\Content on each fixed or removable drive, for XboxGames
    // and each folder the drive's .GamingRoot names.
    std::vector<std::filesystem::path> xbox = {};
};

search_places places_to_search();

// One text for a folder however it is reached: links followed, and on Windows without regard to
// the case of its names. A folder that cannot be resolved is taken as written.
std::string folder_identity(const std::filesystem::path& folder);

// A game found, and a line for the player that says where.
struct found_game
{
    std::filesystem::path folder;
    std::string found;
};

struct game_search
{
    std::vector<found_game> games;
    // Each place looked in, as a line for the player (of a list, not indented).
    std::vector<std::string> looked;
    // Each libraryfolders.vdf that could not be read, as a line for the player.
    std::vector<std::string> unreadable;
};

// Looks in `places` for the game. A folder reached through two roots or listed twice, a link
// to another included, is looked in once.
game_search search_games(const search_places& places);

// The game's folder when `here` is it, or its Data, Data\SFSE or Data\SFSE\Plugins.
std::optional<std::filesystem::path> game_folder_around(const std::filesystem::path& here);

// A game's folder as this system writes it, for the examples that show how to give one: quoted
// on Windows, a Steam library's on Linux.
std::string example_game_folder();

// check with no folder given: the game around the current folder, else every game found where
// games are installed, each through `check_one` (its exit status), in blocks of their own after a
// line that says where it is. The exit status is the worst of theirs. Nothing found fails the
// command after a line for each place looked in.
// `more`, when given, adds the games it finds from the games found (Mod Organizer 2's copies of
// the game), each checked once however many ways it is reached.
int check_games_found(
    std::ostream& out, const std::function<int(const std::filesystem::path&)>& check_one,
    const std::function<std::vector<found_game>(const std::vector<std::filesystem::path>&)>& more =
        nullptr);
} // namespace versionlib
