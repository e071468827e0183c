/*
 * Turns what lies in the player's Documents into three report layers: plugin files put where SFSE
 * loads nothing, a log folder that may refuse new files, and the way the last start ended. Each
 * layer function stands alone: it takes layer_inputs, asks the file system and returns one layer,
 * sharing only constants and helpers with the others. Without documents.game they all return the
 * same informational layer. The stray files are only reported, with a fix in words; the one thing
 * written is a short-lived probe file in the log folder check.
 */
#include "CommandError.h"
#include "ErrorText.h"
#include "FileQueries.h"
#include "GameFolder.h"
#include "GameLayers.h"
#include "LastStart.h"
#include "PerSystemFiles.h"
#include "Translate.h"
#include "UniqueFile.h"
#include "WholeFiles.h"
#include "util/LogText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// The logs are read up to this much: their last records are what is told.
constexpr std::size_t kMostLogBytes = 16u << 20;

// Relative to the game's folder, so it can be looked up under that folder and also shown to the
// player as it is.
const fs::path kPlugins = plugins_folder();

// Returned whole by each layer function when documents.game is empty. That test has to come first
// in them, since they dereference documents.game right after it.
layer unknown_documents(const documents_folders& documents)
{
    return {.level = status::info,
            .code = "documents_unknown",
            .text = say("not checked: {}", documents.unknown)};
}

// Why a new file cannot be made in `folder`, or nothing when it can. The file is made only where
// nothing is, and removed at once.
std::optional<std::string> cannot_write_in(const fs::path& folder)
{
    std::random_device random;
    std::error_code made;
    // Another name is drawn only after file_exists. A different error ends the loop at once, as a
    // new name would meet the same refusal; four taken names in a row leave file_exists as the
    // reason returned.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto probe = folder / fmt::format("versionlib-{:08x}.tmp", random());
        made = create_new_file(probe);
        if (!made)
        {
            // A probe that cannot be removed changes nothing in the answer: making it has already
            // shown that the folder takes files.
            std::error_code ignored;
            fs::remove(probe, ignored);
            return std::nullopt;
        }
        // Another file of that name: another name.
        if (made != std::errc::file_exists)
        {
            break;
        }
    }
    return error_text(made);
}

std::string text_of(const std::vector<std::byte>& bytes)
{
    // The size is passed along, so a null byte inside a log does not cut the text short.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The newest Corbelwick.log of the log folders of `documents`.
std::optional<fs::path> newest_log(const documents_folders& documents)
{
    std::vector<fs::path> folders{*documents.game};
    folders.insert(folders.end(), documents.others.begin(), documents.others.end());
    std::optional<fs::path> newest;
    fs::file_time_type newest_time{};
    for (const auto& folder : folders)
    {
        const auto log = find_in_folder(documents_logs(folder), "Corbelwick.log");
        std::error_code error;
        const auto time = fs::last_write_time(log, error);
        // A log that is missing sets the error and is passed over. The first one found is taken
        // whatever its time, and a later one must be strictly newer, so on equal times
        // documents.game wins over the other folders.
        if (!error && is_file(log) && (!newest || time > newest_time))
        {
            newest = log;
            newest_time = time;
        }
    }
    return newest;
}
} // namespace

layer documents_data_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto& documents = in.documents;
    if (!documents.game)
    {
        return unknown_documents(documents);
    }
    const auto folder = documents_plugins(*documents.game);
    const auto shown = path_text(folder);
    layer result{.code = "documents_data_clear",
                 .text = say("nothing of Corbelwick's in {}", shown),
                 .path = shown};
    // Vortex may make the Documents Data folder a junction to the game's Data: then its files are
    // the game's own, which no fix may remove or move.
    const auto found = find_in_folder(*documents.game, folder.lexically_relative(*documents.game));
    const auto data = documents_starfield(*documents.game) / "Data";
    // Each pair is a folder in Documents and its counterpart in the game. The link may sit at Data
    // itself or only at the plugins' folder within it, so both depths are compared before a single
    // file is judged.
    for (const auto& [here, there] :
         {std::pair{find_in_folder(*documents.game, data.lexically_relative(*documents.game)),
                    find_in_folder(game.folder, "Data")},
          std::pair{found, find_in_folder(game.folder, kPlugins)}})
    {
        const auto identity = identity_of(here);
        // Two empty optionals compare equal, so without the first test two paths that have no
        // identity would pass for one linked folder.
        if (identity && identity == identity_of(there))
        {
            result.level = status::info;
            result.code = "documents_data_link";
            result.text = say("{} is the game's own {}, reached through a link (a junction): "
                              "SFSE loads from there as from the game's folder",
                              path_text(here), path_text(there.lexically_relative(game.folder)));
            return result;
        }
    }
    const auto library = library_path(game.target.game_version, *game.target.platform).filename();
    for (const auto& file : entries_of(found))
    {
        // Only the plugin and the address library of this very game version and store are told.
        // Other mods' files, and libraries under other names, are passed over.
        if (!same_name(file, kPluginFile) && !same_name(file, library))
        {
            continue;
        }
        // One file under two names, a hard link or a linked folder further in: the game's own.
        const auto in_game_folder = game.view.find(kPlugins / file.filename()).path;
        if (const auto identity = identity_of(file);
            identity && identity == identity_of(in_game_folder))
        {
            continue;
        }
        const auto name = path_text(file.filename());
        // The path came from game.view, so a file that the view takes from a mod counts as present
        // too. With it there, the stray copy is to be removed; without it, the stray file is to be
        // moved, since removing it would leave the game none.
        const bool in_game = is_file(in_game_folder);
        const auto text = say("{} is in the Documents Data folder, from which SFSE loads nothing",
                              path_text(file));
        result.add(in_game ? finding{.code = "documents_data_copy",
                                     .level = status::warning,
                                     .text = text,
                                     .fix = say("remove {} from there: the game folder's copy is "
                                                "the one that counts",
                                                name),
                                     .path = path_text(file)}
                           : finding{.code = "documents_data_misplaced",
                                     .text = text,
                                     .fix = say("move {} into {} in the game's folder, the "
                                                "one with Starfield.exe",
                                                name, path_text(kPlugins)),
                                     .path = path_text(file)});
    }
    if (!result.findings.empty())
    {
        // The first finding, in the order the entries came, lends the layer its code. If a copy is
        // met before a misplaced file, the layer says documents_data_copy and still carries both
        // findings.
        result.code = result.findings.front().code;
        result.text = say("{} holds Corbelwick's files", shown);
    }
    return result;
}

layer log_folder_layer(const layer_inputs& in)
{
    const auto& documents = in.documents;
    if (!documents.game)
    {
        return unknown_documents(documents);
    }
    const auto folder = documents_logs(*documents.game);
    const auto shown = path_text(folder);
    layer result{.path = shown};
    // SFSE makes the folder at its first start: then the nearest folder there must take it. The
    // probe goes nowhere above My Games\Starfield, which the game makes itself.
    const auto starfield = documents_starfield(*documents.game);
    auto existing = folder;
    std::error_code error;
    // Climbs from the log folder to the nearest path that exists. If only the Starfield folder is
    // there, the climb ends on it; if that is missing too, it stops there all the same and the
    // next test tells. has_relative_path keeps the loop finite, as a root's parent is the root
    // itself.
    while (!fs::exists(existing, error) && existing != starfield && existing.has_relative_path())
    {
        existing = existing.parent_path();
    }
    // Still true only when nothing was found up to where the climb ended, or its state cannot be
    // read: then there is no folder to probe, and the layer carries no finding.
    if (!fs::exists(existing, error))
    {
        result.code = "log_folder_not_yet";
        result.text = say("{} is not there yet; SFSE makes it at the game's next start", shown);
        return result;
    }
    // An empty reason means the probe file was made. Something other than a folder at this path
    // gets its reason without a probe and so ends in the same not-writable report.
    const auto reason = fs::is_directory(existing, error)
                            ? cannot_write_in(existing)
                            : std::optional<std::string>(say("it is not a folder"));
    if (!reason)
    {
        if (existing == folder)
        {
            result.code = "log_folder_writable";
            result.text = say("{} can be written", shown);
            return result;
        }
        // Where the probe was made, since the folder itself is not there.
        result.code = "log_folder_not_yet";
        result.text = say("{} is not there yet; SFSE makes it at the game's next start", shown);
        result.add(
            {.code = "log_folder_parent_writable",
             .level = status::info,
             .text = say("a file can be made in {}, where SFSE makes it", path_text(existing)),
             .path = path_text(existing)});
        return result;
    }
    result.code = "log_folder_not_writable";
    result.text = say("{} cannot be written", shown);
    // The plugin goes on without its log: worth fixing, but no fault.
    result.add({.code = "log_folder_not_writable",
                .level = status::warning,
                .text = say("a file cannot be made in {}: {}; Corbelwick then runs without its log",
                            path_text(existing), *reason),
                .fix = say("let the game write there: Windows Security's Controlled Folder Access "
                           "(Ransomware protection) may block it, or OneDrive, when the Documents "
                           "folder is in it, may be offline or full"),
                .path = path_text(existing)});
    return result;
}

layer last_start_layer(const layer_inputs& in)
{
    const auto& documents = in.documents;
    if (!documents.game)
    {
        return unknown_documents(documents);
    }
    // No branch below sets another level: a log that is missing, unreadable or unfinished is told
    // as information.
    layer result{.level = status::info};
    const auto log = newest_log(documents);
    if (!log)
    {
        const auto shown = path_text(documents_logs(*documents.game) / "Corbelwick.log");
        result.code = "last_start_no_log";
        result.text = say("there is no {}: Corbelwick has not run here yet", shown);
        result.path = shown;
        return result;
    }
    const auto shown = path_text(*log);
    result.path = shown;
    std::string text;
    try
    {
        text = text_of(read_file(*log, kMostLogBytes));
    }
    catch (const command_error& error)
    {
        result.code = "last_start_unreadable";
        result.text = say("{} cannot be read: {}", shown, error.message);
        return result;
    }
    const auto start = read_last_start(text);
    if (start.ending)
    {
        result.code = start.english ? kLastStartEnglish : "last_start_ended";
        // Escaped once here and used again in the text, so control characters from the log reach
        // neither the quote nor the report raw.
        result.quote = escape_control_characters(*start.ending);
        result.text = say("{}, {}: {}", shown, start.time, *result.quote);
    }
    else
    {
        result.code = "last_start_unfinished";
        result.text = say("{}, {}: it ends before Corbelwick's run ended (the game closed before "
                          "its data loaded, or it is still running)",
                          shown, start.time);
    }
    // Looked for beside the log that was chosen, so both files tell of the same Documents folder
    // even when newest_log took one of the others.
    const auto sfse = find_in_folder(log->parent_path(), "sfse.txt");
    if (is_file(sfse))
    {
        try
        {
            // The file is read and searched before the first line is added, so a failed read adds
            // no finding and the layer keeps what Corbelwick.log gave.
            for (const auto& line :
                 lines_naming(text_of(read_file(sfse, kMostLogBytes)), kPluginFile))
            {
                result.add({.code = "sfse_log_line",
                            .level = status::info,
                            .text = say("sfse.txt: \"{}\"", escape_control_characters(line)),
                            .path = path_text(sfse),
                            .quote = escape_control_characters(line)});
            }
        }
        catch (const command_error&)
        {
            // SFSE's log is told only when it can be read.
        }
    }
    return result;
}
} // namespace versionlib
