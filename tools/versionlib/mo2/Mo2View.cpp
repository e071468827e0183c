#include "mo2/Mo2View.h"

#include "files/FileQueries.h"
#include "files/PerSystemFiles.h"
#include "files/WholeFiles.h"
#include "files/WindowsNames.h"
#include "language/Translate.h"
#include "search/GameFolder.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <thread>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// Windows compares the names of its files itself; elsewhere the game's lookup of each name
// whatever its case is this code's (PerSystemFilesPosix.cpp finds them so too).
#ifdef _WIN32
constexpr bool kSystemComparesNames = true;
#else
constexpr bool kSystemComparesNames = false;
#endif

bool is_there(const fs::path& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// What `relative` is under the folder that stands for Data: none when it does not start there.
std::optional<fs::path> inside_data(const fs::path& relative)
{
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
    return fs::equivalent(left, right, ignored);
}
} // namespace

data_view::data_view(fs::path game_folder) : game_(std::move(game_folder))
{
    layers_.push_back({});
}

void data_view::add_layer(view_source from, fs::path folder)
{
    layer above;
    above.from = std::move(from);
    above.folder = std::move(folder);
    layers_.push_back(std::move(above));
}

void data_view::add_unticked(std::string mod, fs::path folder)
{
    layer off;
    off.from.is = view_source::kind::mod;
    off.from.mod = std::move(mod);
    off.folder = std::move(folder);
    unticked_.push_back(std::move(off));
}

// The entries of `folder` in the order it lists them; none when it cannot be listed.
std::vector<data_view::listed_entry> data_view::listing(const fs::path& folder)
{
    std::vector<listed_entry> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
    {
        auto name = path_text(entry->path().filename());
        auto folded = windows_name_key(name);
        entries.push_back({entry->path(), std::move(name), std::move(folded)});
    }
    return entries;
}

void data_view::layer::list_top() const
{
    if (from.is != view_source::kind::game && !listed.contains(""))
    {
        listed.emplace("", listing(folder));
    }
}

void data_view::list_mods() const
{
    if (kSystemComparesNames)
    {
        return; // nothing is listed
    }
    // Each layer's own map, filled by one thread alone.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> running;
    for (std::size_t first = 0; first < threads; ++first)
    {
        running.emplace_back(
            [this, first, threads]
            {
                for (std::size_t index = first; index < layers_.size(); index += threads)
                {
                    layers_[index].list_top();
                }
            });
    }
    for (auto& each : running)
    {
        each.join();
    }
}

data_view::lookup data_view::lookup_of(const fs::path& relative)
{
    // A mod's folder stands for Data, its Root folder for the game's folder.
    auto inside = inside_data(relative);
    if (!inside)
    {
        inside = relative.empty() ? fs::path("Root") : fs::path("Root") / relative;
    }
    lookup names;
    std::string key;
    for (const auto& name : *inside)
    {
        names.keys.push_back(key);
        names.names.push_back(path_text(name));
        names.folded.push_back(windows_name_key(names.names.back()));
        key += '/' + names.folded.back();
    }
    return names;
}

std::optional<fs::path> data_view::in_layer(const layer& each, const fs::path& relative,
                                            const lookup& names) const
{
    if (each.from.is == view_source::kind::game)
    {
        auto path = find_in_folder(game_, relative);
        return is_there(path) ? std::optional(std::move(path)) : std::nullopt;
    }
    if (kSystemComparesNames)
    {
        // Windows finds each name itself, as the game does, as find_in_folder leaves it to.
        auto path = each.folder;
        for (const auto& name : names.names)
        {
            path /= file_path(name);
        }
        return is_there(path) ? std::optional(std::move(path)) : std::nullopt;
    }
    // Name by name, each folder listed once: the name as it is written first, else the first
    // entry the folder lists that differs from it in case alone, as find_in_folder finds it.
    const fs::path* at = &each.folder;
    for (std::size_t level = 0; level < names.names.size(); ++level)
    {
        auto listed = each.listed.find(names.keys[level]);
        if (listed == each.listed.end())
        {
            listed = each.listed.emplace(names.keys[level], listing(*at)).first;
        }
        const auto& entries = listed->second;
        auto match =
            std::find_if(entries.begin(), entries.end(),
                         [&](const auto& entry) { return entry.name == names.names[level]; });
        if (match == entries.end())
        {
            match = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& entry)
                                 { return entry.folded == names.folded[level]; });
        }
        if (match == entries.end())
        {
            return std::nullopt;
        }
        at = &match->path;
    }
    return *at;
}

view_file data_view::find(const fs::path& relative) const
{
    // The layers ask for a file more than once: each answer is kept.
    const auto key = path_text(relative);
    if (const auto known = found_.find(key); known != found_.end())
    {
        return known->second;
    }
    const auto names = lookup_of(relative);
    for (auto each = layers_.rbegin(); each != layers_.rend(); ++each)
    {
        if (const auto path = in_layer(*each, relative, names))
        {
            return found_.emplace(key, view_file{*path, each->from}).first->second;
        }
    }
    return found_.emplace(key, view_file{find_in_folder(game_, relative), {}}).first->second;
}

std::vector<view_file> data_view::hidden(const fs::path& relative) const
{
    const auto names = lookup_of(relative);
    std::vector<view_file> found;
    std::optional<fs::path> winner;
    for (auto each = layers_.rbegin(); each != layers_.rend(); ++each)
    {
        const auto path = in_layer(*each, relative, names);
        if (!path)
        {
            continue;
        }
        if (!winner)
        {
            winner = *path;
        }
        else if (!same_file(*winner, *path))
        {
            found.push_back({*path, each->from});
        }
    }
    return found;
}

std::vector<view_file> data_view::entries(const fs::path& relative) const
{
    if (layers_.size() == 1)
    {
        // The game's folder alone: every entry as it is listed, names in other cases too.
        std::vector<view_file> found;
        for (auto& entry : entries_of(find_in_folder(game_, relative)))
        {
            found.push_back({std::move(entry), {}});
        }
        return found;
    }
    const auto split = lookup_of(relative);
    // Keyed by the name folded as names are compared, the higher layer's entry replacing.
    std::map<std::string, view_file> names;
    for (const auto& each : layers_)
    {
        const auto folder = in_layer(each, relative, split);
        if (!folder)
        {
            continue;
        }
        for (auto& entry : entries_of(*folder))
        {
            auto key = windows_name_key(path_text(entry.filename()));
            names.insert_or_assign(std::move(key), view_file{std::move(entry), each.from});
        }
    }
    std::vector<view_file> found;
    for (auto& [name, file] : names)
    {
        found.push_back(std::move(file));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& l, const auto& r) { return l.path.filename() < r.path.filename(); });
    return found;
}

view_source data_view::source_of(const fs::path& path) const
{
    for (auto each = layers_.rbegin(); each != layers_.rend(); ++each)
    {
        if (each->from.is == view_source::kind::game)
        {
            continue;
        }
        const auto [left, right] =
            std::mismatch(each->folder.begin(), each->folder.end(), path.begin(), path.end());
        if (left == each->folder.end())
        {
            return each->from;
        }
    }
    return {};
}

std::vector<std::string> data_view::unticked_holding(const fs::path& relative) const
{
    const auto names = lookup_of(relative);
    std::vector<std::string> found;
    for (const auto& each : unticked_)
    {
        if (in_layer(each, relative, names))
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
