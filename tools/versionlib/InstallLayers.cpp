/*
 * Checks what is installed in the game's folder and returns a report layer each for the game,
 * SFSE, the plugin and the address library. Files are looked up with find_in_folder, and those
 * that matter are opened: a plugin is known by the record inside it and a library by its decoded
 * contents, so renamed files are recognised too. The layer functions share no changing state and
 * can run in any order, but target.platform must hold a store, since they dereference it
 * unchecked. Problems become findings with a fix in words; nothing on disk is changed.
 */
#include "CommandError.h"
#include "FileQueries.h"
#include "GameFolder.h"
#include "GameLayers.h"
#include "Library.h"
#include "PerSystemFiles.h"
#include "PluginInfo.h"
#include "PluginRecord.h"
#include "PrintableText.h"
#include "Translate.h"
#include "WholeFiles.h"

#include "REL/LibraryFileName.h"
#include "SFSE/PluginVersionData.h"
#include "util/AsciiCase.h"

#include <algorithm>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// A plugin larger than this is no plugin of ours; its record is not looked for.
constexpr std::size_t kMostPluginBytes = 256u << 20;

const fs::path kPlugins = plugins_folder();

// Keeps only the last component of `name` and puts it under the relative plugins' folder, so
// findings show Data\SFSE\Plugins paths and not where the game is installed.
std::string shown_in_plugins(const fs::path& name)
{
    return path_text(kPlugins / name.filename());
}

// The runtime SFSE loads for the game version: sfse_1_10_32.dll for 1.10.32.0.
std::string runtime_name(const REL::Version& version)
{
    return fmt::format("sfse_{}_{}_{}.dll", version[0], version[1], version[2]);
}

// The record of the DLL at `path`, none when it has none that can be read.
std::optional<plugin_record> record_of(const fs::path& path)
{
    // A command_error from the read counts the same as a DLL without a record, so callers cannot
    // tell the two apart: other_copies passes over such a file, and plugin_layer reports that it
    // has no record.
    try
    {
        return read_plugin_record(read_file(path, kMostPluginBytes));
    }
    catch (const command_error&)
    {
        return std::nullopt;
    }
}

std::string versions_text(const std::vector<REL::Version>& versions)
{
    std::string text;
    for (const auto& version : versions)
    {
        // The comma goes before each version but the first, and an empty list falls through to the
        // words below, so the sentence built around this text never has a gap.
        text += (text.empty() ? "" : ", ") + version.text(".");
    }
    return text.empty() ? say("no game version") : text;
}

// A plugin's version as its releases are named: 1.0.0, and a fourth part only when it has one.
std::string release_text(const REL::Version& version)
{
    return version[3] == 0 ? fmt::format("{}.{}.{}", version[0], version[1], version[2])
                           : version.text(".");
}

bool names_game(const plugin_record& record, const REL::Version& game)
{
    // SFSE compares the versions as it packs them.
    const auto packed = unpacked_version(SFSE::PackVersion(game[0], game[1], game[2], game[3]));
    // The match is exact once the game's version has been packed and unpacked. A record that lists
    // no versions names no game, so plugin_layer then reports it as made for another one.
    return std::find(record.game_versions.begin(), record.game_versions.end(), packed) !=
           record.game_versions.end();
}

// The other DLLs of the plugins' folder whose record names Corbelwick.
std::vector<fs::path> other_copies(const fs::path& plugins)
{
    std::vector<fs::path> copies;
    for (const auto& entry : entries_of(plugins))
    {
        const auto name = ascii_lowered(path_text(entry.filename()));
        // The name tests come first because record_of reads the whole file: only DLLs other than
        // Corbelwick.dll get that far. The record's name decides and not the file's, so a copy
        // called "Corbelwick (1).dll" or anything else is found.
        if (name.ends_with(".dll") && !same_name(entry, kPluginFile) && is_file(entry))
        {
            if (const auto record = record_of(entry); record && record->name == CORBELWICK_NAME)
            {
                copies.push_back(entry);
            }
        }
    }
    return copies;
}

// The files and folders of the plugins' folder whose names are near `wanted`'s, the address
// library's: a browser's " (1)" copy, a doubled ".bin", another version's file, the folder an
// unpacked archive left; each named with what to do.
void add_near_names(const game_in_folder& game, const fs::path& plugins, const fs::path& wanted,
                    verdict& result)
{
    const auto wanted_name = path_text(wanted.filename());
    // The other store's library is left out of the near names, since library_layer already passes
    // its presence to no_file; otherwise it would be told twice.
    const auto other_name = path_text(
        library_path(game.target.game_version, other_store(*game.target.platform)).filename());
    const auto rename = [&](const fs::path& entry)
    {
        result.near_name(say("{} is the address library for this game under another name",
                             shown_in_plugins(entry)),
                         say("rename {} to {}", path_text(entry.filename()), wanted_name),
                         shown_in_plugins(entry));
    };
    for (const auto& entry : entries_of(plugins))
    {
        const auto name = ascii_lowered(path_text(entry.filename()));
        // The wanted name itself needs no test here: library_layer calls this only after finding
        // no file of that name.
        if (!name.starts_with("versionlib") || same_name(entry, other_name))
        {
            continue;
        }
        std::error_code error;
        if (fs::is_directory(entry, error))
        {
            // Only a folder that holds the wanted file directly is worth a finding. Every folder
            // ends at the continue below, so one whose name ends in ".bin" is never handed to
            // read_library.
            if (const auto inner = find_in_folder(entry, wanted_name); is_file(inner))
            {
                result.near_name(
                    say("{} is a folder, as an unpacked archive leaves it, with {} inside",
                        shown_in_plugins(entry), wanted_name),
                    say("move {} out of {} into {}", wanted_name, path_text(entry.filename()),
                        path_text(kPlugins)),
                    shown_in_plugins(entry));
            }
            continue;
        }
        if (!name.ends_with(".bin")) // a doubled ".bin.bin" too
        {
            continue;
        }
        try
        {
            // The contents decide, not the name. Read against this game's version, a file that
            // decodes without a version mismatch only needs the right name; one that decodes with
            // a mismatch is told with the version in its header; one that does not decode is
            // passed over in silence.
            const auto checked = read_library(entry, game.target.game_version);
            const bool other_version =
                std::any_of(checked.problems.begin(), checked.problems.end(),
                            [](const auto& found) {
                                return found.kind == REL::database::problem_kind::version_mismatch;
                            });
            if (checked.decoded && !other_version)
            {
                rename(entry);
            }
            else if (checked.decoded)
            {
                result.near_name(
                    say("{} is the address library for Starfield {}, another game version",
                        shown_in_plugins(entry), checked.header.version.text(".")),
                    say("install the Address Library for SFSE plugins for {} and your store ({})",
                        game.target.game_version.text("."), store_name(*game.target.platform)),
                    shown_in_plugins(entry));
            }
        }
        catch (const command_error&)
        {
            // A file that cannot be read names nothing.
        }
    }
}
} // namespace

// Carries no findings: the version and store were settled before the layers run, and this line
// only states them.
layer game_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto& target = game.target;
    return {.code = "game_found",
            .text = say("Starfield {} ({}) in {}", target.game_version.text("."),
                        store_name(*target.platform), game.shown),
            .path = game.shown};
}

// Needs two files beside Starfield.exe, the loader and the runtime for this game version. With
// both there it returns at once; otherwise exactly one finding is added, and the layer takes its
// code from that.
layer sfse_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto version = game.target.game_version.text(".");
    const auto runtime = runtime_name(game.target.game_version);
    const bool store = *game.target.platform == store::MicrosoftStore;
    const bool loader = is_file(find_in_folder(game.folder, "sfse_loader.exe"));
    const bool has_runtime = is_file(find_in_folder(game.folder, runtime));
    layer result{.code = "sfse_found"};
    if (loader && has_runtime)
    {
        result.text = say("sfse_loader.exe and {} beside Starfield.exe", runtime);
        return result;
    }
    // The Microsoft Store's copy may reach SFSE by other means than its files beside the game.
    const auto level = store ? status::warning : status::fail;
    const auto store_note =
        store ? say("; the Microsoft Store's copy may reach SFSE by other means") : std::string{};
    std::vector<std::string> others;
    for (const auto& entry : entries_of(game.folder))
    {
        const auto name = ascii_lowered(path_text(entry.filename()));
        if (name.starts_with("sfse_") && name.ends_with(".dll") && name != "sfse_loader.dll" &&
            !same_name(entry, runtime))
        {
            others.push_back(path_text(entry.filename()));
        }
    }
    // Stays empty when no other runtime was found, so it can be put into the sentences below
    // without a test. Each entry brings its own leading semicolon.
    std::string beside;
    for (const auto& other : others)
    {
        beside += say("; there is {}, SFSE's runtime for another game version", other);
    }
    // The case with both files missing has to come first: the two branches after it then each mean
    // that just one is missing. The loader's branch leaves `beside` out, as the right runtime is
    // there and other ones explain nothing.
    if (!loader && !has_runtime)
    {
        result.add({.code = "sfse_not_installed",
                    .level = level,
                    .text = say("neither sfse_loader.exe nor {} is beside Starfield.exe: SFSE is "
                                "not installed, and then no plugin loads{}{}",
                                runtime, beside, store_note),
                    .fix = say("install SFSE for Starfield {} beside Starfield.exe, and start the "
                               "game with sfse_loader.exe",
                               version)});
    }
    else if (!loader)
    {
        result.add({.code = "sfse_loader_missing",
                    .level = level,
                    .text = say("there is no sfse_loader.exe beside Starfield.exe: SFSE's "
                                "loader, which starts the game with SFSE, is not installed{}",
                                store_note),
                    .fix = say("install SFSE for Starfield {} beside Starfield.exe, and start the "
                               "game with sfse_loader.exe",
                               version)});
    }
    else
    {
        result.add({.code = "sfse_runtime_missing",
                    .level = level,
                    .text = say("there is no {} beside Starfield.exe: SFSE is not installed for "
                                "Starfield {}, or not yet made for it, and then no plugin "
                                "loads{}{}",
                                runtime, version, beside, store_note),
                    .fix = say("install the SFSE release for Starfield {} (with its {}); when "
                               "there is none yet, wait for it",
                               version, runtime)});
    }
    // At least one file is missing here, so one of the branches above has run and front() has a
    // finding to give.
    result.code = result.findings.front().code;
    // When both are not missing at once, a loader that is there means the runtime is the missing
    // one.
    result.text = !loader && !has_runtime ? say("not installed beside Starfield.exe")
                  : loader                ? say("{} is missing beside Starfield.exe", runtime)
                                          : say("sfse_loader.exe is missing beside Starfield.exe");
    return result;
}

// Goes from the coarsest fault to the finest: no file, a file that is not Corbelwick, then the
// wrong game version and second copies. The first two return early, since the later checks need a
// valid record; the last two can be reported together.
layer plugin_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto plugins = find_in_folder(game.folder, kPlugins);
    const auto path = find_in_folder(game.folder, kPlugins / kPluginFile);
    const auto shown = path_text(kPlugins / kPluginFile);
    const auto version = game.target.game_version.text(".");
    layer result{.path = shown};
    // Gathered before the first test because both outcomes use it: with Corbelwick.dll missing a
    // copy offers a simpler fix, and with it present each copy is a warning.
    const auto copies = other_copies(plugins);
    if (!is_file(path))
    {
        std::string fix =
            say("install Corbelwick: put Corbelwick.dll in {} in the game's folder (with a mod "
                "manager, deploy it there)",
                path_text(kPlugins));
        // A copy under another name is already the plugin, so renaming it replaces the advice to
        // install. With several copies the first one listed is named.
        if (!copies.empty())
        {
            fix = say("rename {} to Corbelwick.dll", path_text(copies.front().filename()));
        }
        result.code = "plugin_missing";
        result.text = say("{} is missing", shown);
        result.add({.code = "plugin_missing",
                    .text = say("there is no Corbelwick.dll in {}: SFSE has no Corbelwick to load",
                                path_text(kPlugins)),
                    .fix = fix,
                    .path = shown});
        return result;
    }
    const auto record = record_of(path);
    // The record must exist before its name is compared, and everything after this block
    // dereferences it.
    if (!record || record->name != CORBELWICK_NAME)
    {
        result.code = "plugin_no_record";
        result.text = say("{} is not Corbelwick", shown);
        result.add({.code = "plugin_no_record",
                    .text = record ? say("its identity record names {}, not Corbelwick",
                                         printable(record->name))
                                   : say("it has no identity record that SFSE reads "
                                         "(SFSEPlugin_Version): it is damaged, or another file"),
                    .fix = say("install Corbelwick again"),
                    .path = shown});
        return result;
    }
    result.text = say("{}: {} {} for Starfield {}", shown, CORBELWICK_NAME,
                      release_text(record->version), versions_text(record->game_versions));
    result.code = "plugin_found";
    // Does not return: the summary above stays as it is, only the code changes, and second copies
    // are still looked for.
    if (!names_game(*record, game.target.game_version))
    {
        result.code = "plugin_other_game_version";
        result.add({.code = "plugin_other_game_version",
                    .text = say("it names only Starfield {} to SFSE, which does not load it in "
                                "this game, Starfield {}",
                                versions_text(record->game_versions), version),
                    .fix = say("use a Corbelwick release made for Starfield {}", version),
                    .path = shown});
    }
    for (const auto& copy : copies)
    {
        const auto copy_shown = shown_in_plugins(copy);
        result.add({.code = "plugin_second_copy",
                    .level = status::warning,
                    .text = say("{} is Corbelwick too: SFSE may load both, and both would write "
                                "one log file",
                                copy_shown),
                    .fix = say("remove {} from {} and keep Corbelwick.dll",
                               path_text(copy.filename()), path_text(kPlugins)),
                    .path = copy_shown});
    }
    return result;
}

// Sorts the path into missing, a folder, or something to read, and lets a verdict turn that into
// the layer. Near names are searched only when the file is missing, since that search may read
// several libraries in full.
layer library_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto& target = game.target;
    const auto relative = library_path(target.game_version, *target.platform);
    const auto path = find_in_folder(game.folder, relative);
    verdict result(path_text(relative), target, true);
    // Whatever else is there, or a status that cannot be read, is for the read to tell.
    std::error_code ignored;
    const auto status = fs::status(path, ignored);
    // Only a path known to be absent counts as missing. If the status cannot be read, for instance
    // because access is denied, the type is none, and the last branch tries to read the file.
    if (status.type() == fs::file_type::not_found)
    {
        // Tells the verdict whether the other store's library for the same game version is there,
        // which separates a download for the wrong store from no library at all.
        result.no_file(
            fs::exists(find_in_folder(game.folder, library_path(target.game_version,
                                                                other_store(*target.platform))),
                       ignored));
        add_near_names(game, find_in_folder(game.folder, kPlugins), relative, result);
    }
    else if (status.type() == fs::file_type::directory)
    {
        result.not_a_file();
    }
    else
    {
        // Unlike in add_near_names, a command_error thrown here is not caught and goes on to the
        // caller: this is the file the game needs, not a guess at one.
        result.library(read_library(path, target.game_version));
    }
    return result.as_layer();
}
} // namespace versionlib
