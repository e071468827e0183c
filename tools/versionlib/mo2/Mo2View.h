#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace versionlib
{
// The files the game sees through its Data folder and its own folder: on its own, its folder;
// started from Mod Organizer 2, the game's Data, then each ticked mod from the lowest priority to
// the highest (a mod's folder stands for Data, its Root folder for the game's folder), then
// overwrite on top. A name is looked up in each layer as Windows compares names; only the paths
// asked for are looked at, so a view of many mods costs a few lookups in each. Windows-free.

struct view_source
{
    enum class kind
    {
        game,
        mod,
        overwrite,
    };
    kind is = kind::game;
    std::string mod = {}; // the mod's name in MO2's list
};

struct view_file
{
    std::filesystem::path path;
    view_source from;
};

class data_view
{
  public:
    // The game's own folder alone.
    explicit data_view(std::filesystem::path game_folder);

    // A layer over those so far: `folder` stands for Data, its Root folder for the game's.
    void add_layer(view_source from, std::filesystem::path folder);
    // A mod MO2's list holds but does not tick.
    void add_unticked(std::string mod, std::filesystem::path folder);

    // Lists the top folder of every mod at once, a few at a time: the first step of every lookup
    // where names are found by listing their folders (not on Windows, which finds them itself),
    // which a view of many mods otherwise takes one folder after another.
    void list_mods() const;

    bool is_mod_organizer() const { return layers_.size() > 1 || !unticked_.empty(); }

    // `relative` to the game's folder as the game sees it: from the highest layer that holds
    // something of that name; where none does, the game's own path.
    view_file find(const std::filesystem::path& relative) const;
    // What lower layers hold of that name, under the one that wins, highest first; a file
    // reached both ways (the same file on disk) is none.
    std::vector<view_file> hidden(const std::filesystem::path& relative) const;
    // The folder `relative` as the game lists it: each name once, from the highest layer that
    // holds it, in name order.
    std::vector<view_file> entries(const std::filesystem::path& relative) const;
    // The layer `path`, one of the paths this view gave, lies in: a mod's folder, overwrite's, or
    // else the game's.
    view_source source_of(const std::filesystem::path& path) const;
    // The unticked mods that hold something at `relative`.
    std::vector<std::string> unticked_holding(const std::filesystem::path& relative) const;

  private:
    // An entry of a folder, with its name as it is written and folded, for the lookups.
    struct listed_entry
    {
        std::filesystem::path path;
        std::string name;
        std::string folded;
    };
    struct layer
    {
        view_source from = {};
        std::filesystem::path folder = {};
        // Each of its folders listed so far, by its path in it with names folded: each is
        // listed once, and nothing below a name that is not there.
        mutable std::map<std::string, std::vector<listed_entry>> listed = {};
        // Its own folder's listing, the first that every lookup in it needs.
        void list_top() const;
    };
    static std::vector<listed_entry> listing(const std::filesystem::path& folder);
    // A path to look up in a mod's folder, split once for every layer: each name as written and
    // folded, and the key of the folder it is looked up in.
    struct lookup
    {
        std::vector<std::string> keys, names, folded;
    };
    static lookup lookup_of(const std::filesystem::path& relative);
    std::optional<std::filesystem::path>
    in_layer(const layer& each, const std::filesystem::path& relative, const lookup& names) const;

    std::filesystem::path game_;
    mutable std::map<std::string, view_file> found_; // find's answers, by the path asked
    std::vector<layer> layers_;                      // lowest first; the game's own is the first
    std::vector<layer> unticked_;
};

// Where a file comes from, as its name is shown: "Data\SFSE\Plugins\Corbelwick.dll from the mod
// "Corbelwick"", "... from overwrite"; the game's own as it is.
std::string shown_from(const std::string& shown, const view_source& from);
} // namespace versionlib
