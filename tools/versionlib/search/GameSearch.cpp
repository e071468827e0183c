/*
 * Finds the installed copies of the game and runs a check on them. The folder around the current
 * one is tried first and, when it is a game's, ends the search there. Otherwise search_games turns
 * Steam's roots into a list of libraries, looks in those and then in the Xbox folders, and gathers
 * games, places looked in and unreadable lists as separate lines. check_games_found adds the games
 * of `more`, prints the lines and merges the exit statuses. Folders are compared by
 * folder_identity, so the first path to reach a game names it.
 */
#include "search/GameSearch.h"

#include "cli/CommandError.h"
#include "cli/ErrorText.h"
#include "cli/ExitStatus.h"
#include "files/FileQueries.h"
#include "files/PerSystemFiles.h"
#include "files/WholeFiles.h"
#include "language/Translate.h"
#include "search/GameFolder.h"
#include "search/KeyValues.h"

#include "util/LogText.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// Steam's list is a few kilobytes; a larger file is none, and a device would never end.
constexpr std::size_t kLargestLibraryList = 4 << 20;

// A path for a line of its own: whole, as the player will look for it, but with no control
// character that could start another line.
std::string shown(const fs::path& path)
{
    return escape_control_characters(path_text(path));
}

std::string_view fault_text(key_values_fault fault)
{
    switch (fault)
    {
    case key_values_fault::unterminated_quote:
        return tr("the text ends inside quotes");
    case key_values_fault::unterminated_block:
        return tr("the text ends before a closing brace");
    case key_values_fault::missing_value:
        return tr("a key without a value");
    case key_values_fault::unexpected_open:
        return tr("an opening brace where a key belongs");
    case key_values_fault::unexpected_close:
        return tr("a closing brace too many");
    case key_values_fault::too_deep:
        return tr("blocks nested too deep");
    case key_values_fault::no_library_list:
        return tr("no \"libraryfolders\" list");
    }
    // Reached only by a value outside the cases above; a new fault without a case would give the
    // player an empty reason.
    return {};
}

// The text of the file at `path`, or why it cannot be read; only a regular file is read.
std::optional<std::string> read_text(const fs::path& path, std::string& why)
{
    const auto file = regular_file::open(path, why);
    if (!file)
    {
        return std::nullopt;
    }
    // Checked before the read, so an oversized file is refused instead of being cut short and
    // parsed as if it were whole.
    if (file->size() > kLargestLibraryList)
    {
        why = say_count(kLargestLibraryList, "larger than {} byte", "larger than {} bytes",
                        kLargestLibraryList);
        return std::nullopt;
    }
    try
    {
        const auto bytes = file->read(0, kLargestLibraryList);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    catch (const command_error& error)
    {
        why = error.message;
        return std::nullopt;
    }
}

bool is_folder(const fs::path& path)
{
    // With an error code, a folder that cannot be examined counts as none instead of throwing and
    // ending the whole search.
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool is_there(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

struct library_to_search
{
    fs::path folder;
    // Empty when nothing says whether the game is there, as for a Steam root added on its own;
    // such a library is still looked in.
    std::optional<bool> holds_game;
};

// The folders already met, by their identity, with the path each was first met by; each met in
// constant time, so that a list of many libraries costs no more than its length.
class seen_folders
{
  public:
    // The path `folder` was first met by, or nothing when this is the first time.
    std::optional<fs::path> meet(const fs::path& folder)
    {
        // try_emplace leaves an existing entry alone, so a later spelling of the folder never
        // replaces the path first met.
        const auto [found, first] = seen_.try_emplace(folder_identity(folder), folder);
        if (!first)
        {
            return found->second;
        }
        return std::nullopt;
    }

  private:
    std::unordered_map<std::string, fs::path> seen_;
};
} // namespace

game_search search_games(const search_places& places)
{
    game_search result;
    // The places that named no folder head the list, ahead of those looked in below.
    result.looked = places.unnamed;

    // Three separate sets are kept in this function, for roots, libraries and games: a root is
    // also searched as a library, and one shared set would skip it there.
    seen_folders roots;
    std::vector<library_to_search> libraries;
    for (const auto& root : places.steam)
    {
        if (!is_folder(root.folder))
        {
            result.looked.push_back(root.source.empty()
                                        ? say("Steam's folder {}: not found", shown(root.folder))
                                        : say("Steam's folder {}, from {}: not found",
                                              shown(root.folder), root.source));
            continue;
        }
        if (const auto first = roots.meet(root.folder))
        {
            result.looked.push_back(
                say("Steam's folder {}: the same as {}", shown(root.folder), shown(*first)));
            continue;
        }
        const auto list = find_in_folder(root.folder, fs::path("steamapps") / "libraryfolders.vdf");
        // A missing list is no fault and gives no line; only one that is there but cannot be read
        // or parsed is reported.
        if (is_there(list))
        {
            std::string why;
            const auto text = read_text(list, why);
            // Without a text, `listed` stays empty with no error, so the loop below adds nothing
            // and the root itself is still searched.
            const auto listed = text ? steam_libraries(*text, kStarfieldApp) : listed_libraries{};
            if (!text)
            {
                result.unreadable.push_back(
                    say("{} could not be read ({}); the Steam libraries it lists are not searched",
                        shown(list), why));
            }
            else if (listed.error)
            {
                result.unreadable.push_back(
                    say("{} could not be read (line {}: {}); the Steam libraries it lists are not "
                        "searched",
                        shown(list), listed.error->line, fault_text(listed.error->fault)));
            }
            for (const auto& library : listed.libraries)
            {
                // make_preferred turns forward slashes into backslashes on Windows and changes
                // nothing on Linux.
                libraries.push_back({file_path(library.path).make_preferred(), library.holds_app});
            }
        }
        // Steam's own folder is a library too, whether or not its list says so.
        libraries.push_back({root.folder, std::nullopt});
    }

    seen_folders games;
    const auto add_game = [&](const fs::path& folder, std::string found)
    {
        // Steam's libraries are gone through before the Xbox folders, so a game reached both ways
        // keeps its Steam line and the second find is dropped without a word.
        if (!games.meet(folder))
        {
            result.games.push_back({folder, std::move(found)});
        }
    };

    seen_folders searched;
    for (const auto& library : libraries)
    {
        // The first entry for a folder decides. A root's listed libraries come before the root
        // itself, so when the list names the root too, its holds_app answer is the one used, not
        // the empty one.
        if (searched.meet(library.folder))
        {
            continue;
        }
        // An empty optional does not equal false, so only a library the list explicitly rules out
        // is skipped; true and unknown both go on to the look on disk.
        if (library.holds_game == false)
        {
            result.looked.push_back(
                say("Steam library {}: Steam lists no Starfield in it", shown(library.folder)));
            continue;
        }
        const auto game =
            find_in_folder(library.folder, fs::path("steamapps") / "common" / "Starfield");
        // Even when the list says the game is here, the executable has to be present for the
        // folder to count.
        if (has_executable(game))
        {
            add_game(game, say("Starfield in {}, found in Steam's library {}", shown(game),
                               shown(library.folder)));
        }
        else
        {
            result.looked.push_back(say("Steam library {}: no Starfield.exe in {}",
                                        shown(library.folder), shown(game)));
        }
    }

    for (const auto& folder : places.xbox)
    {
        if (has_executable(folder))
        {
            add_game(folder, say("Starfield in {}, the Xbox app's folder", shown(folder)));
        }
        else
        {
            result.looked.push_back(
                say("the Xbox app's folder {}: no Starfield.exe", shown(folder)));
        }
    }
    return result;
}

std::optional<fs::path> game_folder_around(const fs::path& here)
{
    static constexpr std::string_view kNames[] = {"Data", "SFSE", "Plugins"};
    // Depth is the number of levels `here` may lie below the game's folder, from 0 (it is the
    // folder itself) to 3 (it is Plugins). The nearest folder that fits wins.
    for (std::size_t depth = 0; depth <= std::size(kNames); ++depth)
    {
        auto folder = here;
        bool inside = true;
        // Names are matched from the innermost outwards. For G/Data/SFSE at depth 2, level 1
        // matches SFSE, level 0 matches Data, and `folder` ends at G. At depth 0 the loop does not
        // run and `here` is tested as it is.
        for (std::size_t level = depth; level-- > 0 && inside;)
        {
            inside = same_name(folder, kNames[level]);
            folder = folder.parent_path();
        }
        if (inside && has_executable(folder))
        {
            return folder;
        }
    }
    return std::nullopt;
}

int check_games_found(
    std::ostream& out, const std::function<int(const std::filesystem::path&)>& check_one,
    const std::function<std::vector<found_game>(const std::vector<std::filesystem::path>&)>& more)
{
    const auto here = fs::current_path();
    if (const auto around = game_folder_around(here))
    {
        // At depth 0 `here` comes back unchanged, so the line is printed only when the game's
        // folder is further up.
        if (*around != here)
        {
            out << say("Starfield in {}, the game's folder around the current one", shown(*around))
                << '\n';
        }
        return check_one(*around);
    }

    auto search = search_games(places_to_search());
    // `more` is called even when the search found nothing, with an empty list, so it can still
    // supply the only game.
    if (more)
    {
        std::vector<fs::path> folders;
        for (const auto& game : search.games)
        {
            folders.push_back(game.folder);
        }
        for (auto& extra : more(folders))
        {
            const auto identity = folder_identity(extra.folder);
            // Compared with the list as it grows, so two extras that lead to the same folder are
            // also checked once.
            if (std::none_of(search.games.begin(), search.games.end(),
                             [&](const auto& game)
                             { return folder_identity(game.folder) == identity; }))
            {
                search.games.push_back(std::move(extra));
            }
        }
    }
    // Printed whether or not a game was found, since an unreadable list may be why one is missing.
    for (const auto& line : search.unreadable)
    {
        out << line << '\n';
    }
    if (search.games.empty())
    {
        out << say("No Starfield.exe in {}, and none where games are installed; looked in:",
                   shown(here))
            << '\n';
        for (const auto& line : search.looked)
        {
            out << "  " << line << '\n';
        }
        // Before the one line on standard error, which a console may show first otherwise.
        out.flush();
        throw command_error{say("check: no game found: run versionlib check in the game's folder, "
                                "or give that folder, as in versionlib check {}",
                                example_game_folder())};
    }

    // Statuses are merged by std::max, which relies on a worse outcome having the larger number.
    int worst = kVersionlibOk;
    for (std::size_t index = 0; index < search.games.size(); ++index)
    {
        const auto& game = search.games[index];
        if (index > 0)
        {
            out << '\n';
        }
        out << game.found << '\n';
        int status;
        // A lone game's command_error is left to reach the caller, as for the game around the
        // current folder. With several, it is printed in that game's block and counted as
        // kVersionlibBadInput, and the next game is still checked.
        if (search.games.size() == 1)
        {
            status = check_one(game.folder);
        }
        else
        {
            // One game that cannot be checked leaves the others to be.
            try
            {
                status = check_one(game.folder);
            }
            catch (const command_error& error)
            {
                out << "versionlib: " << error.message << '\n';
                status = kVersionlibBadInput;
            }
        }
        worst = std::max(worst, status);
    }
    return worst;
}
} // namespace versionlib
