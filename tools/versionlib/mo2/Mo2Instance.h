#pragma once

#include "mo2/Mo2Files.h"
#include "mo2/Mo2View.h"
#include "report/Report.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace versionlib
{
// Mod Organizer 2's instances of Starfield: where they are, each read as MO2 reads it, and the
// view each gives the game it starts.

struct mo2_instance
{
    std::filesystem::path folder; // the one with ModOrganizer.ini
    instance_settings settings;
    // gamePath as a path of this system; none where it leads nowhere.
    std::optional<std::filesystem::path> game = {};
};

// The instance in `folder`, read from its ModOrganizer.ini; none, with `why` for the player,
// when the file cannot be read or is damaged.
std::optional<mo2_instance> read_instance(const std::filesystem::path& folder, std::string& why);

// Whether its [General] gameName is Starfield.
bool is_starfield(const mo2_instance& instance);

// The game in `game_folder` as the instance starts it, with its selected profile's list; a
// list that cannot be read is a problem of the view, which then holds no mod.
struct mo2_start
{
    std::string instance; // its folder, as shown
    std::string profile;
    data_view view;
    std::vector<finding> problems = {};
};

mo2_start start_of(const mo2_instance& instance, const std::filesystem::path& game_folder);

// The instances found, and a line for each place whose instance could not be read.
struct mo2_search
{
    std::vector<mo2_instance> instances;
    std::vector<std::string> passed_over;
};

// With `given` (--mo2), its instance alone, which fails the command when it cannot be read;
// otherwise a portable instance in the current folder (alone when a portable.txt is beside it),
// and the global instances where this system keeps them for the games in `games`. Instances of
// other games are left out.
mo2_search find_instances(const std::optional<std::filesystem::path>& given,
                          const std::vector<std::filesystem::path>& games);

// Per system: the folders that hold global instances (%LOCALAPPDATA%\ModOrganizer); on Linux
// in the games' Proton prefixes, Wine's prefix and SteamTinkerLaunch's.
std::vector<std::filesystem::path>
global_instance_folders(const std::vector<std::filesystem::path>& games);

// A path as the instance writes it, as a path of this system; relative ones under `base`.
std::optional<std::filesystem::path> instance_path(const std::string& written,
                                                   const std::filesystem::path& base,
                                                   const std::filesystem::path& instance_folder);
} // namespace versionlib
