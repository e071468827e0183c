#pragma once

#include "Mo2View.h"
#include "PlayerDocuments.h"
#include "Report.h"
#include "Verdict.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace versionlib
{
// The layers of one game, each a line of its report, in the order the game meets them: in its
// own folder the game, SFSE, the plugin and the address library (InstallLayers.cpp); in the
// player's Documents the Data folder SFSE does not read, the log folder and the last start
// (DocumentsLayers.cpp).

struct game_in_folder
{
    std::filesystem::path folder;
    std::string shown; // the folder as the player gave it
    check_target target;
    // What the game sees of its folder: the folder alone, or Mod Organizer 2's view of it.
    data_view view = data_view(std::filesystem::path());
};

struct mo2_start;

// What check is told besides the game's folder.
struct check_options
{
    std::optional<REL::Version> game_version = {}; // instead of the one Starfield.exe gives
    std::vector<std::uint64_t> ids = {};           // more ids that are to be in the address library
    std::optional<std::filesystem::path> documents = {}; // instead of the player's Documents
};

// The game in `folder`, shown as `shown`, checked layer by layer: one game's block of the
// report. A folder without the game, or a game whose executable cannot be read, fails the
// command.
// Given `mo2`, the game as that instance of Mod Organizer 2 starts it; its view moves into the
// check.
game_report check_game(const std::filesystem::path& folder, std::string_view shown,
                       const check_options& options, mo2_start* mo2 = nullptr);

// The plugin's file name in Data\SFSE\Plugins, and the name its record gives.
inline constexpr std::string_view kPluginFile = "Corbelwick.dll";

// The runtime SFSE loads for the game version: sfse_1_10_32.dll for 1.10.32.0.
std::string runtime_name(const REL::Version& version);

layer game_layer(const game_in_folder& game);
layer sfse_layer(const game_in_folder& game);
layer plugin_layer(const game_in_folder& game);
layer library_layer(const game_in_folder& game);

// Mod Organizer 2's view (Mo2Layers.cpp): its instance and profile, its damaged files, and what a
// start from the game's own folder would lack against the view's layers `seen`.
layer mo2_layer(const game_in_folder& game, const mo2_start& start, const std::vector<layer>& seen);
// What the view tells of the file at `relative`, shown as `shown`, in `result`: the unticked
// mods that hold it when it is missing, the files it hides when it is there.
void add_view_notes(const game_in_folder& game, const std::filesystem::path& relative,
                    const std::string& shown, layer& result);
// A file's origin in the view, on the layer or finding that names it.
void set_origin(const game_in_folder& game, const view_source& from, layer& result);

layer documents_data_layer(const game_in_folder& game, const documents_folders& documents);
layer log_folder_layer(const documents_folders& documents);
// `english` is set when the last start stopped because the game runs in English.
layer last_start_layer(const game_in_folder& game, const documents_folders& documents,
                       bool& english);
} // namespace versionlib
