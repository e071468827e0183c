#pragma once

#include "language/Translate.h"
#include "layers/Verdict.h"
#include "mo2/Mo2View.h"
#include "report/Report.h"
#include "search/PlayerDocuments.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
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

// What each layer is checked against: the game and the player's Documents; in Mod Organizer 2's
// view the instance's start too, and the layers found before the view's own.
struct layer_inputs
{
    const game_in_folder& game;
    const documents_folders& documents;
    const mo2_start* mo2 = nullptr;
    const std::vector<layer>* seen = nullptr;
};

layer game_layer(const layer_inputs& in);
layer sfse_layer(const layer_inputs& in);
layer plugin_layer(const layer_inputs& in);
layer library_layer(const layer_inputs& in);

// Mod Organizer 2's view (Mo2Layers.cpp): its instance and profile, its damaged files, and what a
// start from the game's own folder would lack against the view's layers `seen`.
layer mo2_layer(const layer_inputs& in);
// What the view tells of the file at `relative`, shown as `shown`, in `result`: the unticked
// mods that hold it when it is missing, the files it hides when it is there.
void add_view_notes(const game_in_folder& game, const std::filesystem::path& relative,
                    const std::string& shown, layer& result);
// A file's origin in the view, on the layer or finding that names it.
void set_origin(const game_in_folder& game, const view_source& from, layer& result);

layer documents_data_layer(const layer_inputs& in);
layer log_folder_layer(const layer_inputs& in);
layer last_start_layer(const layer_inputs& in);

// When a layer is checked: for every game, or only in Mod Organizer 2's view, after the others
// and against what they found.
enum class layer_when
{
    always,
    in_mo2_view,
};

// One layer of the list: its stable key (the JSON's "layer"), its title, the function that checks
// it, and its lines of --help, which follow the title's column there (each line after the first
// starts under the first); none for a layer --help tells in a piece of its own. The title and the
// help are the English texts, translated where shown.
struct layer_entry
{
    const char* key;
    std::string_view title;
    layer (*check)(const layer_inputs& in);
    std::string_view help;
    layer_when when = layer_when::always;
};

// The layers in the order the game meets them: check_game's order, --help's and the report's. A
// new layer is an entry here, its function and its texts.
inline constexpr layer_entry kLayers[] = {
    {"game", marked("game"), game_layer,
     marked("its version, read from Starfield.exe, and its store (Steam when\n"
            "steam_api64.dll is beside it, else the Microsoft Store)")},
    // --help tells of Mod Organizer 2 in a piece of its own.
    {"mod_organizer", marked("Mod Organizer 2"), mo2_layer, {}, layer_when::in_mo2_view},
    {"sfse", marked("SFSE"), sfse_layer,
     marked("sfse_loader.exe and the runtime for the game's version, such as\n"
            "sfse_1_10_32.dll for 1.10.32.0, beside Starfield.exe (for the\n"
            "Microsoft Store's copy a warning only)")},
    {"plugin", marked("plugin"), plugin_layer,
     marked("Data\\SFSE\\Plugins\\Corbelwick.dll, its identity record read from\n"
            "the file: its version and the game versions it names; another\n"
            "DLL there that is Corbelwick too is a warning")},
    {"address_library", marked("address library"), library_layer,
     marked("Data\\SFSE\\Plugins\\versionlib-A-B-C-D.bin on Steam, -A-B-C-D-1.bin\n"
            "otherwise: its format and game version, no id twice, and each id\n"
            "Corbelwick uses present and, by the headers of Starfield.exe, in\n"
            "the game's code (a function) or in its writable data (a\n"
            "variable); when it is missing, a file or folder of a near name\n"
            "and the rename that fixes it")},
    {"documents_data", marked("Documents Data folder"), documents_data_layer,
     marked("Documents\\My Games\\Starfield\\Data\\SFSE\\Plugins, from which SFSE\n"
            "loads nothing: Corbelwick's files there are in the wrong place")},
    {"log_folder", marked("log folder"), log_folder_layer,
     marked("Documents\\My Games\\Starfield\\SFSE\\Logs, whether a file can be\n"
            "made there")},
    {"last_start", marked("last start"), last_start_layer,
     marked("from Corbelwick.log there, its time and the line that ended the\n"
            "run, and the lines of SFSE's sfse.txt that name Corbelwick.dll,\n"
            "each told by what it says: a fault when SFSE refused Corbelwick at\n"
            "the last start and nothing changed since, else told only")},
};

// The entry of `key`; a key of none is a fault of the code, refused at compile time where the
// entry is asked for in a constant.
constexpr const layer_entry& entry_of(std::string_view key)
{
    for (const auto& entry : kLayers)
    {
        if (entry.key == key)
        {
            return entry;
        }
    }
    throw std::logic_error("no layer of that key");
}

// Each key once: a script tells the layers apart by them.
constexpr bool keys_distinct()
{
    for (std::size_t one = 0; one < std::size(kLayers); ++one)
    {
        for (std::size_t other = one + 1; other < std::size(kLayers); ++other)
        {
            if (std::string_view(kLayers[one].key) == kLayers[other].key)
            {
                return false;
            }
        }
    }
    return true;
}
static_assert(keys_distinct(), "two layers of one key");

// The layer `found` as its entry names it: its key and its title in the player's language.
layer named(layer found, const layer_entry& entry);
} // namespace versionlib
