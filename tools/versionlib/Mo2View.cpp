/*
 * Answers which file wins when several folders are laid over the game's Data folder. Layers form a
 * stack with the game at the bottom, and each add_layer call goes on top, so callers must add them
 * from lowest to highest priority. Lookups turn a path relative to the game folder into a path
 * within each layer: find takes the topmost hit, hidden lists those beneath it and entries merges
 * whole folders. Unticked mods are kept in a separate list, so they can be asked about without
 * affecting the other results.
 */
#include "Mo2View.h"

#include "FileQueries.h"
#include "GameFolder.h"
#include "PerSystemFiles.h"
#include "Translate.h"
#include "WholeFiles.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
bool is_there(const fs::path& path)
{
    std::error_code ignored;
    // The link itself is examined, not its target, so a dangling link counts as there. So does a
    // path whose status can't be read, since only a definite "not found" says otherwise.
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// What `relative` is under the folder that stands for Data: none when it does not start there.
std::optional<fs::path> inside_data(const fs::path& relative)
{
    // "Data/SFSE/a.dll" gives "SFSE/a.dll", and "Data" alone gives an empty path, which is
    // different from none: it means the folder itself.
    if (relative.empty() || !same_name(*relative.begin(), "Data"))
    {
        return std::nullopt;
    }
    fs::path rest;
    for (auto part = std::next(relative.begin()); part != relative.end(); ++part)
    {
        rest /= *part;
    }
    return rest;
}

bool same_file(const fs::path& left, const fs::path& right)
{
    std::error_code ignored;
    // A comparison that fails gives false, so such files are treated as different.
    return fs::equivalent(left, right, ignored);
}
} // namespace

data_view::data_view(fs::path game_folder) : game_(std::move(game_folder))
{
    layer own;
    own.data = game_ / "Data";
    own.root = game_;
    layers_.push_back(std::move(own));
}

void data_view::add_layer(view_source from, fs::path data, std::optional<fs::path> root)
{
    layer above;
    above.from = std::move(from);
    above.data = std::move(data);
    above.root = std::move(root);
    layers_.push_back(std::move(above));
}

void data_view::add_unticked(std::string mod, fs::path folder)
{
    layer off;
    off.from.is = view_source::kind::mod;
    off.from.mod = std::move(mod);
    // This has to come before the next statement, which moves the folder away.
    off.root = find_in_folder(folder, "Root");
    off.data = std::move(folder);
    unticked_.push_back(std::move(off));
}

std::optional<fs::path> data_view::in_layer(const layer& each, const fs::path& relative) const
{
    // The game folder contains a real Data folder, so the path is looked up whole.
    if (each.from.is == view_source::kind::game)
    {
        return find_in_folder(game_, relative);
    }
    // A mod's folder stands for Data itself, so the leading "Data" is dropped before the lookup.
    // Paths outside Data can come only from the layer's root, if it has one.
    if (const auto rest = inside_data(relative))
    {
        return rest->empty() ? each.data : find_in_folder(each.data, *rest);
    }
    if (each.root)
    {
        return relative.empty() ? *each.root : find_in_folder(*each.root, relative);
    }
    return std::nullopt;
}

view_file data_view::find(const fs::path& relative) const
{
    for (auto each = layers_.rbegin(); each != layers_.rend(); ++each)
    {
        if (const auto path = in_layer(*each, relative); path && is_there(*path))
        {
            return {*path, each->from};
        }
    }
    // With no hit, the caller still gets the path the file would have in the game folder, so a
    // returned path doesn't prove that the file exists.
    return {find_in_folder(game_, relative), {}};
}

std::vector<view_file> data_view::hidden(const fs::path& relative) const
{
    std::vector<view_file> found;
    std::optional<fs::path> winner;
    for (auto each = layers_.rbegin(); each != layers_.rend(); ++each)
    {
        const auto path = in_layer(*each, relative);
        if (!path || !is_there(*path))
        {
            continue;
        }
        if (!winner)
        {
            winner = *path;
        }
        else if (!same_file(*winner, *path))
        {
            // Two layers can reach one file, which doesn't hide itself. The check is against the
            // winner only, so lower layers that share a file are each listed.
            found.push_back({*path, each->from});
        }
    }
    return found;
}

std::vector<view_file> data_view::entries(const fs::path& relative) const
{
    // Keyed by the name folded as names are compared, the higher layer's entry replacing.
    std::map<std::string, view_file> names;
    for (const auto& each : layers_)
    {
        const auto folder = in_layer(each, relative);
        if (!folder)
        {
            continue;
        }
        for (auto& entry : entries_of(*folder))
        {
            auto key = ascii_lowered(path_text(entry.filename()));
            // Layers go from bottom to top, so "foo.dll" in a mod replaces the game's "Foo.dll"
            // under the shared key. The key is made before the entry is moved from.
            names.insert_or_assign(std::move(key), view_file{std::move(entry), each.from});
        }
    }
    std::vector<view_file> found;
    for (auto& [name, file] : names)
    {
        found.push_back(std::move(file));
    }
    // The map is ordered by lowered names; this orders by the names as spelled, which puts "B.dll"
    // before "a.dll".
    std::sort(found.begin(), found.end(),
              [](const auto& l, const auto& r) { return l.path.filename() < r.path.filename(); });
    return found;
}

std::vector<std::string> data_view::unticked_holding(const fs::path& relative) const
{
    std::vector<std::string> found;
    for (const auto& each : unticked_)
    {
        if (const auto path = in_layer(each, relative); path && is_there(*path))
        {
            found.push_back(each.from.mod);
        }
    }
    return found;
}

std::string shown_from(const std::string& shown, const view_source& from)
{
    switch (from.is)
    {
    case view_source::kind::game:
        break;
    case view_source::kind::mod:
        return say("{} from the mod \"{}\"", shown, from.mod);
    case view_source::kind::overwrite:
        return say("{} from overwrite", shown);
    }
    return shown;
}
} // namespace versionlib
