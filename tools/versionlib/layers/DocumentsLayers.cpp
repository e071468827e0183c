#include "PluginInfo.h"
#include "cli/CommandError.h"
#include "cli/ErrorText.h"
#include "files/FileQueries.h"
#include "files/PerSystemFiles.h"
#include "files/UniqueFile.h"
#include "files/WholeFiles.h"
#include "language/Translate.h"
#include "layers/GameLayers.h"
#include "layers/LastStart.h"
#include "search/GameFolder.h"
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
// Of each log its first line and this much of its end are read: a long log's last run is there.
constexpr std::size_t kMostLogBytes = 16u << 20;

const fs::path kPlugins = plugins_folder();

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
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto probe = folder / fmt::format("versionlib-{:08x}.tmp", random());
        made = create_new_file(probe);
        if (!made)
        {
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

// The log folder of `documents` that holds the newest log, Corbelwick's or SFSE's: that of the
// last start, where SFSE started from shortcuts of their own runs in prefixes of their own.
std::optional<fs::path> newest_logs(const documents_folders& documents)
{
    std::vector<fs::path> folders{*documents.game};
    folders.insert(folders.end(), documents.others.begin(), documents.others.end());
    std::optional<fs::path> newest;
    fs::file_time_type newest_time{};
    for (const auto& folder : folders)
    {
        const auto logs = documents_logs(folder);
        for (const auto* name : {"Corbelwick.log", "sfse.txt"})
        {
            const auto log = find_in_folder(logs, name);
            std::error_code error;
            const auto time = fs::last_write_time(log, error);
            if (!error && is_file(log) && (!newest || time > newest_time))
            {
                newest = log.parent_path();
                newest_time = time;
            }
        }
    }
    return newest;
}

// A log of the log folder: where it is, its time, and its text as far as it is read.
struct log_file
{
    fs::path path;
    fs::file_time_type time;
    std::string text;
};

std::optional<log_file> log_in(const fs::path& folder, std::string_view name)
{
    const auto path = find_in_folder(folder, name);
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error || !is_file(path))
    {
        return std::nullopt;
    }
    return log_file{path, time, read_log(path, kMostLogBytes)};
}

// What SFSE's line says of the plugin, and what to do, for the lines that tell that SFSE did
// not take it; the code names the kind.
struct refusal
{
    const char* code;
    std::string meaning;
    std::string fix;
};

refusal refusal_of(const sfse_line& line)
{
    const auto reinstall = say("install {} again from its archive", kPluginFile);
    const auto other_release = say("install the Corbelwick release made for your game's version; "
                                   "after a game update, wait for one");
    switch (line.kind)
    {
    case sfse_line_kind::incompatible:
        return {"sfse_incompatible",
                say("SFSE disabled Corbelwick as incompatible with the game version it runs in"),
                other_release};
    case sfse_line_kind::refused_in_query:
    case sfse_line_kind::refused_in_load:
        return {"sfse_reported_incompatible",
                say("SFSE took Corbelwick's own answer as incompatible with this game"),
                other_release};
    case sfse_line_kind::no_version_data:
        return {"sfse_no_version_data",
                say("SFSE found no version data in it (its identity record, SFSEPlugin_Version): "
                    "it is damaged, or another file"),
                reinstall};
    case sfse_line_kind::fatal_while_loading:
        return {"sfse_fatal_error",
                say("SFSE disabled Corbelwick after a fatal error while loading it"),
                say("{}; if it stays, see what Corbelwick.log says", reinstall)};
    default:
        break;
    }
    switch (line.error.value_or(0))
    {
    case 126:
        return {"sfse_missing_file",
                say("Windows could not load it, error 126: a file it needs is missing"),
                say("{}; Corbelwick needs no DLL but Windows' own, so if it stays, let Windows "
                    "Update finish",
                    reinstall)};
    case 193:
        return {"sfse_not_64_bit_dll",
                say("Windows could not load it, error 193: it is not a valid 64-bit DLL "
                    "(damaged, cut short, or another file)"),
                reinstall};
    case 5:
        return {"sfse_access_denied",
                say("Windows could not load it, error 5: access denied, often by an antivirus"),
                say("let your antivirus allow {} (restore it from quarantine when it is there), "
                    "then start the game again",
                    kPluginFile)};
    default:
        break;
    }
    return {"sfse_load_error",
            line.error ? say("Windows could not load it, error {}", *line.error)
                       : say("Windows could not load it"),
            reinstall};
}

// The game's files whose change since a start makes its logs tell nothing of the next one, each
// with what such a change is.
std::optional<finding> change_since(const game_in_folder& game, fs::file_time_type start)
{
    const std::pair<fs::path, std::string_view> files[] = {
        {executable_in(game.folder), tr("a game update since")},
        {find_in_folder(game.folder, runtime_name(game.target.game_version)),
         tr("a new SFSE since")},
        {find_in_folder(game.folder, kPlugins / kPluginFile), tr("a new Corbelwick since")}};
    for (const auto& [file, what] : files)
    {
        const auto changed = changed_time(file);
        if (changed && *changed > start)
        {
            return finding{.code = "last_start_from_before",
                           .level = status::info,
                           .text = say("the last start is from before {} changed ({}): its logs "
                                       "tell nothing of the next start",
                                       path_text(file.filename()), what),
                           .path = path_text(file)};
        }
    }
    return std::nullopt;
}

// The plugin's log: its last record and the record that ended its run.
std::string plugin_log_text(const std::string& shown, const last_start& start)
{
    return start.ending
               ? say("{}, {}: {}", shown, start.time, escape_control_characters(*start.ending))
               : say("{}, {}: it ends before Corbelwick's run ended (the game closed "
                     "before its data loaded, or it is still running)",
                     shown, start.time);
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
    for (const auto& [here, there] :
         {std::pair{find_in_folder(*documents.game, data.lexically_relative(*documents.game)),
                    find_in_folder(game.folder, "Data")},
          std::pair{found, find_in_folder(game.folder, kPlugins)}})
    {
        const auto identity = identity_of(here);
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
    while (!fs::exists(existing, error) && existing != starfield && existing.has_relative_path())
    {
        existing = existing.parent_path();
    }
    if (!fs::exists(existing, error))
    {
        result.code = "log_folder_not_yet";
        result.text = say("{} is not there yet; SFSE makes it at the game's next start", shown);
        return result;
    }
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
    const auto& game = in.game;
    const auto& documents = in.documents;
    if (!documents.game)
    {
        return unknown_documents(documents);
    }
    layer result{.level = status::info};
    const auto folder = newest_logs(documents);
    if (!folder)
    {
        const auto shown = path_text(documents_logs(*documents.game) / "Corbelwick.log");
        result.code = "last_start_no_log";
        result.text = say("there is no {}: Corbelwick has not run here yet", shown);
        result.path = shown;
        return result;
    }
    std::optional<log_file> plugin_log;
    try
    {
        plugin_log = log_in(*folder, "Corbelwick.log");
    }
    catch (const command_error& error)
    {
        const auto shown = path_text(find_in_folder(*folder, "Corbelwick.log"));
        result.code = "last_start_unreadable";
        result.text = say("{} cannot be read: {}", shown, error.message);
        result.path = shown;
        return result;
    }
    std::optional<log_file> sfse_log;
    try
    {
        sfse_log = log_in(*folder, "sfse.txt");
    }
    catch (const command_error& error)
    {
        // SFSE's log is told only when it can be read, unless it is the only one.
        if (!plugin_log)
        {
            const auto shown = path_text(find_in_folder(*folder, "sfse.txt"));
            result.code = "last_start_unreadable";
            result.text = say("{} cannot be read: {}", shown, error.message);
            result.path = shown;
            return result;
        }
    }
    if (!plugin_log && !sfse_log)
    {
        // Both went between the look and the read.
        const auto shown = path_text(find_in_folder(*folder, "Corbelwick.log"));
        result.code = "last_start_no_log";
        result.text = say("there is no {}: Corbelwick has not run here yet", shown);
        result.path = shown;
        return result;
    }
    const auto lines = sfse_log ? sfse_lines_naming(sfse_log->text, kPluginFile, CORBELWICK_NAME)
                                : std::vector<sfse_line>{};
    const auto said = [&](auto kind_test)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const sfse_line& line) { return kind_test(line.kind); });
    };
    const bool loaded = said([](sfse_line_kind kind) { return kind == sfse_line_kind::loaded; });
    const bool refused = said(refuses);
    // SFSE writes its log anew at each start and goes on writing it after the plugins loaded:
    // the plugin's log is of the start SFSE's tells of unless that one is newer and either does
    // not name the plugin (it was not there) or refused it without loading it.
    const bool sfse_is_last = sfse_log && (!plugin_log || sfse_log->time > plugin_log->time);
    const bool plugin_log_is_last =
        plugin_log && (!sfse_is_last || loaded || (!lines.empty() && !refused));
    const auto& last = plugin_log_is_last ? *plugin_log : *sfse_log;
    const auto change = change_since(game, last.time);

    const auto shown = path_text(last.path);
    result.path = shown;
    if (plugin_log_is_last)
    {
        const auto start = read_last_start(plugin_log->text);
        result.code = !start.ending   ? "last_start_unfinished"
                      : start.english ? kLastStartEnglish
                                      : "last_start_ended";
        result.text = plugin_log_text(shown, start);
        if (start.ending)
        {
            result.quote = escape_control_characters(*start.ending);
        }
    }
    else
    {
        result.code = "last_start_sfse_log";
        result.text =
            say("{}: SFSE's log is the last start's; Corbelwick wrote none at that start", shown);
    }
    if (change)
    {
        result.add(*change);
    }
    const auto sfse_shown = sfse_log ? path_text(sfse_log->path) : std::string();
    for (const auto& line : lines)
    {
        const auto quoted = escape_control_characters(line.line);
        if (!refuses(line.kind))
        {
            result.add(
                {.code = line.kind == sfse_line_kind::loaded ? "sfse_loaded" : "sfse_log_line",
                 .level = status::info,
                 .text = say("sfse.txt: \"{}\"", quoted),
                 .path = sfse_shown,
                 .quote = quoted});
            continue;
        }
        // A refusal at the last start, with nothing changed since, is what the next start
        // meets.
        const auto [code, meaning, fix] = refusal_of(line);
        const bool decides = !plugin_log_is_last && !change;
        result.add({.code = code,
                    .level = decides ? status::fail : status::info,
                    .text = say("sfse.txt: \"{}\": {}", quoted, meaning),
                    .fix = decides ? fix : std::string(),
                    .path = sfse_shown,
                    .quote = quoted});
        if (decides && result.code == "last_start_sfse_log")
        {
            result.code = code;
            result.text = say("{}: SFSE did not load Corbelwick at the last start", shown);
        }
    }
    if (plugin_log && !plugin_log_is_last)
    {
        const auto start = read_last_start(plugin_log->text);
        result.add({.code = "last_start_earlier_log",
                    .level = status::info,
                    .text = say("from an earlier start: {}",
                                plugin_log_text(path_text(plugin_log->path), start)),
                    .path = path_text(plugin_log->path),
                    .quote = start.ending ? std::optional(escape_control_characters(*start.ending))
                                          : std::nullopt});
    }
    return result;
}
} // namespace versionlib
