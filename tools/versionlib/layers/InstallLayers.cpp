/*
 * Judges what the game meets in its own folder: the game itself, SFSE's loader and runtime, the
 * plugin's DLL and the address library, each by a function that turns layer_inputs into one layer.
 * Files are looked up through game.view, so the same code serves a plain folder and Mod Organizer
 * 2's view of it. Programs go through inspect, which gathers the loader's refusal and the identity
 * record before anything is judged; the library goes through read_library. A layer's code and text
 * state its main outcome, and its findings carry the details and what to do.
 */
#include "PluginInfo.h"
#include "cli/CommandError.h"
#include "cli/PrintableText.h"
#include "files/FileQueries.h"
#include "files/PerSystemFiles.h"
#include "files/UniqueFile.h"
#include "files/WholeFiles.h"
#include "files/WindowsNames.h"
#include "language/Translate.h"
#include "layers/GameLayers.h"
#include "layers/Library.h"
#include "layers/PluginRecord.h"
#include "search/GameFolder.h"

#include "REL/LibraryFileName.h"
#include "SFSE/PluginVersionData.h"

#include <algorithm>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// Relative to the game's folder: the same value is handed to game.view for lookups and put into
// the texts the player reads.
const fs::path kPlugins = plugins_folder();

std::string shown_in_plugins(const fs::path& name)
{
    // Only the last part of `name` is kept, so a file that lies in a mod's own folder on disk is
    // still shown under the plugins' folder, where the game meets it.
    return path_text(kPlugins / name.filename());
}

// The same, with the mod it comes from in Mod Organizer 2's view.
std::string shown_in_view(const game_in_folder& game, const fs::path& path)
{
    return shown_from(shown_in_plugins(path), game.view.source_of(path));
}

// A file beside the game or in the plugins' folder as the Windows loader and SFSE meet it: what
// the loader would refuse, and the identity record SFSE reads. Only its headers, its export
// directory and its record are read.
struct program_file
{
    fs::path path;
    std::uint64_t size = 0;
    // Empty when the loader would take the file; refusal_text may be called only when it is set.
    std::optional<REL::image_refusal> refusal = std::nullopt;
    // Empty for an executable, whose record is not looked for, and for a DLL without a record that
    // can be read.
    std::optional<plugin_record> record = std::nullopt;
};

// None when it cannot be opened or is not a regular file.
std::optional<program_file> inspect(const fs::path& path, REL::image_kind kind)
{
    // The reason for a failed open is dropped: the callers treat a file that does not open like
    // one that is not there.
    std::string ignored;
    const auto file = regular_file::open(path, ignored);
    if (!file)
    {
        return std::nullopt;
    }
    program_file found{.path = path, .size = file->size()};
    try
    {
        const auto read = file->pieces();
        found.refusal = REL::loader_refusal(read, file->size(), kind);
        if (kind == REL::image_kind::dll)
        {
            found.record = read_plugin_record(read);
        }
    }
    catch (const command_error&)
    {
        // A file that cannot be read is one the loader cannot map either.
        found.refusal = REL::image_refusal::not_a_program;
        // The read that failed may be the record's, after loader_refusal had found nothing to
        // refuse, so both fields are set here whichever read it was.
        found.record.reset();
    }
    return found;
}

// Why the loader refuses it, in the player's words.
std::string refusal_text(const program_file& file)
{
    // The optional is read without a test, so the caller must have seen a refusal. There is no
    // default case: a value outside those listed falls to the empty text at the end.
    switch (*file.refusal)
    {
    case REL::image_refusal::not_a_program:
        return file.size == 0 ? say("it is empty (0 bytes)")
                              : say("it is not a Windows program ({} bytes)", file.size);
    case REL::image_refusal::not_64_bit:
        return say("it is not a 64-bit Windows program (AMD64)");
    case REL::image_refusal::not_a_dll:
        return say("it is a Windows program, but not a DLL");
    case REL::image_refusal::not_an_executable:
        return say("it is a Windows program, but not one that can be started");
    case REL::image_refusal::section_past_end:
        return say("it is cut short: a part of it lies past its end ({} bytes), as after a broken "
                   "download or copy",
                   file.size);
    case REL::image_refusal::image_too_small:
        return say("it is damaged: its headers give it less room in memory than its parts take");
    }
    return {};
}

bool is_corbelwick(const program_file& file)
{
    // A DLL without a record is not Corbelwick, even when its file is named Corbelwick.dll; the
    // file name plays no part here.
    return file.record && file.record->name == CORBELWICK_NAME;
}

std::string versions_text(const std::vector<REL::Version>& versions)
{
    std::string text;
    for (const auto& version : versions)
    {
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
    return std::find(record.game_versions.begin(), record.game_versions.end(), packed) !=
           record.game_versions.end();
}

// Every DLL of the plugins' folder, as SFSE loads them: whatever their names.
std::vector<program_file> dlls_in(const game_in_folder& game)
{
    // Holds refused DLLs too, so that a damaged Corbelwick.dll can be told as damaged and not as
    // missing. What inspect cannot open, or finds to be no regular file, such as a folder named
    // x.dll, is left out. The order is that of the view's entries, which decides between equal
    // copies in plugin_layer.
    std::vector<program_file> found;
    for (const auto& file : game.view.entries(kPlugins))
    {
        const auto& entry = file.path;
        if (windows_name_key(path_text(entry.filename())).ends_with(".DLL"))
        {
            if (auto dll = inspect(entry, REL::image_kind::dll))
            {
                found.push_back(std::move(*dll));
            }
        }
    }
    return found;
}

// The files and folders of the plugins' folder whose names are near `wanted`'s, the address
// library's: a browser's " (1)" copy, a doubled ".bin", another version's file, the folder an
// unpacked archive left; each named with what to do.
void add_near_names(const game_in_folder& game, const fs::path& wanted, verdict& result)
{
    const auto wanted_name = path_text(wanted.filename());
    // The other store's file for the same game version. The loop passes over it because
    // library_layer already hands its presence to no_file, and it would otherwise be told twice.
    const auto other_name = path_text(
        library_path(game.target.game_version, other_store(*game.target.platform)).filename());
    const auto rename = [&](const fs::path& entry)
    {
        result.near_name(say("{} is the address library for this game under another name",
                             shown_in_view(game, entry)),
                         say("rename {} to {}", path_text(entry.filename()), wanted_name),
                         shown_in_view(game, entry));
    };
    for (const auto& file : game.view.entries(kPlugins))
    {
        const auto& entry = file.path;
        const auto name = windows_name_key(path_text(entry.filename()));
        // The key is compared with upper-case text, so a name matches in whatever case it was
        // written.
        if (!name.starts_with("VERSIONLIB") || same_name(entry, other_name))
        {
            continue;
        }
        // With an error code a failed query counts as "not a folder" instead of throwing, and the
        // entry goes on to the checks for a file.
        std::error_code error;
        if (fs::is_directory(entry, error))
        {
            // A folder is told only when the wanted file lies directly inside it. With or without
            // it the loop moves on, so a folder never reaches read_library.
            if (const auto inner = find_in_folder(entry, wanted_name); is_file(inner))
            {
                result.near_name(
                    say("{} is a folder, as an unpacked archive leaves it, with {} inside",
                        shown_in_view(game, entry), wanted_name),
                    say("move {} out of {} into {}", wanted_name, path_text(entry.filename()),
                        path_text(kPlugins)),
                    shown_in_view(game, entry));
            }
            continue;
        }
        // Only the end of the name counts: "versionlib-1-10-32-0 (1).bin" passes, while an
        // unfinished "versionlib-1-10-32-0.bin.part" does not.
        if (!name.ends_with(".BIN")) // a doubled ".bin.bin" too
        {
            continue;
        }
        try
        {
            // The contents decide, not the name: the file is read against this game's version, and
            // a mismatch shows as one problem among the others it may have. Decoded without a
            // mismatch, it needs only the right name; decoded with one, it belongs to another game
            // version and a rename would not help. A file that does not decode is not mentioned.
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
                        shown_in_view(game, entry), checked.header.version.text(".")),
                    say("install the Address Library for SFSE plugins for {} and your store ({})",
                        game.target.game_version.text("."), store_name(*game.target.platform)),
                    shown_in_view(game, entry));
            }
        }
        catch (const command_error&)
        {
            // A file that cannot be read names nothing.
        }
    }
}
} // namespace

// Adds no finding. The platform is read without a test, here and in the other layers, so the
// target must have its store settled before any layer is checked.
layer game_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto& target = game.target;
    return {.code = "game_found",
            .text = say("Starfield {} ({}) in {}", target.game_version.text("."),
                        store_name(*target.platform), game.shown),
            .path = game.shown};
}

std::string runtime_name(const REL::Version& version)
{
    return fmt::format("sfse_{}_{}_{}.dll", version[0], version[1], version[2]);
}

// Takes one of two ways. With both files there, it tells what the loader refuses and which mod
// each file comes from, and returns early. With one or both absent, it adds exactly one finding
// for that, then the view's notes. A file that is there but cannot be opened counts as absent.
layer sfse_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto version = game.target.game_version.text(".");
    const auto runtime = runtime_name(game.target.game_version);
    // From here on `store` is this flag; in its own initializer `store::` still names the type,
    // because a name before :: is looked up only among types, templates and namespaces.
    const bool store = *game.target.platform == store::MicrosoftStore;
    const auto loader_found = game.view.find("sfse_loader.exe");
    const auto runtime_found = game.view.find(runtime);
    const auto loader_file = inspect(loader_found.path, REL::image_kind::executable);
    const auto runtime_file = inspect(runtime_found.path, REL::image_kind::dll);
    const bool loader = loader_file.has_value();
    const bool has_runtime = runtime_file.has_value();
    layer result{.code = "sfse_found"};
    // The Microsoft Store's copy may reach SFSE by other means than its files beside the game.
    const auto level = store ? status::warning : status::fail;
    const auto store_note =
        store ? say("; the Microsoft Store's copy may reach SFSE by other means") : std::string{};
    if (loader && has_runtime)
    {
        result.text = say("sfse_loader.exe and {} beside Starfield.exe", runtime);
        const auto fix = say("install SFSE for Starfield {} beside Starfield.exe, and start the "
                             "game with sfse_loader.exe",
                             version);
        // The two refusals are tested apart, so a loader and a runtime that are both damaged give
        // two findings.
        if (loader_file->refusal)
        {
            result.add({.code = "sfse_loader_not_loadable",
                        .level = level,
                        .text = say("Windows refuses to start sfse_loader.exe: {}{}",
                                    refusal_text(*loader_file), store_note),
                        .fix = fix});
        }
        if (runtime_file->refusal)
        {
            result.add({.code = "sfse_runtime_not_loadable",
                        .level = level,
                        .text = say("Windows refuses to load {} (error 193), and then no plugin "
                                    "loads: {}{}",
                                    runtime, refusal_text(*runtime_file), store_note),
                        .fix = fix});
        }
        // Must come before the mods' findings are added below: a layer whose files only come from
        // a mod keeps the code sfse_found. When both files are refused the loader's finding is
        // first, and it gives the layer its code and text.
        if (!result.findings.empty())
        {
            result.code = result.findings.front().code;
            result.text = result.code == "sfse_loader_not_loadable"
                              ? say("sfse_loader.exe beside Starfield.exe cannot be started")
                              : say("{} beside Starfield.exe cannot be loaded", runtime);
        }
        // Through a mod's Root folder, each named with its mod.
        for (const auto& [name, found] :
             {std::pair<std::string, const view_file*>{"sfse_loader.exe", &loader_found},
              {runtime, &runtime_found}})
        {
            if (found->from.is != view_source::kind::game)
            {
                // set_origin writes to a layer, so a scratch one takes the origin, and its two
                // fields are copied into the finding. The result itself gets no origin, since the
                // two files may come from different mods.
                layer origin{};
                set_origin(game, found->from, origin);
                result.add({.code = "sfse_from_mod",
                            .level = status::info,
                            .text = shown_from(name, found->from),
                            .path = name,
                            .from = origin.from,
                            .mod = origin.mod});
            }
        }
        return result;
    }
    std::vector<std::string> others;
    // The empty path stands for the game's folder itself, where the runtimes lie beside
    // Starfield.exe.
    for (const auto& file : game.view.entries({}))
    {
        const auto& entry = file.path;
        const auto name = windows_name_key(path_text(entry.filename()));
        if (name.starts_with("SFSE_") && name.ends_with(".DLL") && name != "SFSE_LOADER.DLL" &&
            !same_name(entry, runtime))
        {
            others.push_back(path_text(entry.filename()));
        }
    }
    // Used only in the two findings that tell of a missing runtime; where the loader alone is
    // missing, the right runtime is there and the others do not matter.
    std::string beside;
    for (const auto& other : others)
    {
        beside += say("; there is {}, SFSE's runtime for another game version", other);
    }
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
    // The notes are about one file: the runtime when the loader is there, else the loader, also
    // when both are missing.
    add_view_notes(game, loader ? fs::path(runtime) : fs::path("sfse_loader.exe"),
                   loader ? runtime : std::string("sfse_loader.exe"), result);
    // One of the three branches has added its finding before the notes, so there is a first one,
    // and it is the fault itself and not a note.
    result.code = result.findings.front().code;
    result.text = !loader && !has_runtime ? say("not installed beside Starfield.exe")
                  : loader                ? say("{} is missing beside Starfield.exe", runtime)
                                          : say("sfse_loader.exe is missing beside Starfield.exe");
    return result;
}

namespace
{
// How well a copy of Corbelwick serves this game: one that loads and names the game first, then
// one that loads; the copy named Corbelwick.dll first of equals.
int rank_of(const program_file& copy, const game_in_folder& game)
{
    // A refused copy ranks 0 even with a good record, since SFSE never gets to use it. This test
    // also makes sure there is a record before the next line reads it.
    if (copy.refusal || !is_corbelwick(copy))
    {
        return 0;
    }
    return names_game(*copy.record, game.target.game_version) ? 2 : 1;
}

// The plugin's line from the copy of it that SFSE loads into this game, shown as `shown`.
void judge_copy(const program_file& copy, const std::string& shown, const game_in_folder& game,
                layer& result)
{
    const auto version = game.target.game_version.text(".");
    // Set before the early returns, so the line names its file whatever the outcome. The refusal
    // is judged before the record, because a file that Windows does not load is never asked for
    // its record.
    result.path = shown;
    if (copy.refusal)
    {
        result.code = "plugin_not_loadable";
        result.text = say("{} cannot be loaded", shown);
        result.add({.code = "plugin_not_loadable",
                    .text = say("Windows refuses to load it (error 193): {}", refusal_text(copy)),
                    .fix = say("install Corbelwick again"),
                    .path = shown});
        return;
    }
    if (!is_corbelwick(copy))
    {
        result.code = "plugin_no_record";
        result.text = say("{} is not Corbelwick", shown);
        result.add({.code = "plugin_no_record",
                    .text = copy.record
                                ? say("its identity record names {}, not Corbelwick",
                                      printable(copy.record->name))
                                : say("it has no identity record that SFSE reads "
                                      "(SFSEPlugin_Version): it is damaged, or another file"),
                    .fix = say("install Corbelwick again"),
                    .path = shown});
        return;
    }
    // Past is_corbelwick the record is known to be there.
    const auto& record = *copy.record;
    result.text = say("{}: {} {} for Starfield {}", shown, CORBELWICK_NAME,
                      release_text(record.version), versions_text(record.game_versions));
    // The good outcome is set first and replaced when the record does not name the game; the text
    // stays, since it already shows the versions the record gives.
    result.code = "plugin_found";
    if (!names_game(record, game.target.game_version))
    {
        result.code = "plugin_other_game_version";
        result.add({.code = "plugin_other_game_version",
                    .text = say("it names only Starfield {} to SFSE, which does not load it in "
                                "this game, Starfield {}",
                                versions_text(record.game_versions), version),
                    .fix = say("use a Corbelwick release made for Starfield {}", version),
                    .path = shown});
    }
}
} // namespace

// SFSE loads every DLL of the plugins' folder, whatever its name: Corbelwick is the DLL whose
// record names it, Corbelwick.dll or another. Of several, the one that serves the game best is
// judged, and the others are told as copies to remove.
layer plugin_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto named_path = game.view.find(kPlugins / kPluginFile).path;
    const auto shown = path_text(kPlugins / kPluginFile);
    // The file under the plugin's name as the player reads it: in MO2's view with its mod.
    const auto named_shown = shown_from(shown, game.view.source_of(named_path));
    layer result{.path = shown};
    // `named`, `copies` and `chosen` point into this vector, so it must not grow or be reordered
    // for the rest of the function.
    const auto dlls = dlls_in(game);
    // The path the game names it by, or on Windows, which gives it as asked, the entry of that
    // name in whatever case.
    auto found_named = std::find_if(
        dlls.begin(), dlls.end(), [&](const program_file& dll) { return dll.path == named_path; });
    if (found_named == dlls.end())
    {
        found_named =
            std::find_if(dlls.begin(), dlls.end(),
                         [&](const program_file& dll) { return same_name(dll.path, kPluginFile); });
    }
    // Null when no DLL of that name could be opened. It may also point to a file that is not
    // Corbelwick at all, which then is not among `copies`.
    const program_file* named = found_named != dlls.end() ? &*found_named : nullptr;
    std::vector<const program_file*> copies;
    for (const auto& dll : dlls)
    {
        if (is_corbelwick(dll))
        {
            copies.push_back(&dll);
        }
    }
    // The best copy; Corbelwick.dll when none is better, which then says what it is.
    const program_file* chosen = named;
    // Only a strictly higher rank replaces the choice. If Corbelwick.dll loads but names another
    // game version (1) and a copy beside it names this one (2), the copy is chosen; if both rank
    // 2, Corbelwick.dll stays. Without a file of that name the first copy is taken whatever its
    // rank, and a later one must beat it.
    for (const auto* copy : copies)
    {
        if (!chosen || rank_of(*copy, game) > rank_of(*chosen, game))
        {
            chosen = copy;
        }
    }
    // Reached only without a file named Corbelwick.dll and without any copy under another name.
    // The return matters: everything below reads `chosen`.
    if (!chosen)
    {
        result.code = "plugin_missing";
        result.text = say("{} is missing", shown);
        result.add(
            {.code = "plugin_missing",
             .text = say("there is no Corbelwick.dll in {}: SFSE has no Corbelwick to load",
                         path_text(kPlugins)),
             .fix = say("install Corbelwick: put Corbelwick.dll in {} in the game's folder (with "
                        "a mod manager, deploy it there)",
                        path_text(kPlugins)),
             .path = shown});
        add_view_notes(game, kPlugins / kPluginFile, named_shown, result);
        return result;
    }
    judge_copy(*chosen, chosen == named ? named_shown : shown_in_view(game, chosen->path), game,
               result);

    const auto chosen_name = path_text(chosen->path.filename());
    // The advice depends on what else is there. If the name is taken, its holder must go before
    // the rename; if it is free but there are several copies, the chosen one gets the name; a
    // single copy under another name works as it is.
    if (chosen != named)
    {
        // Only where another file is there too is a rename worth its trouble.
        const auto fix =
            named ? say("remove Corbelwick.dll, then rename {} to Corbelwick.dll", chosen_name)
            : copies.size() > 1
                ? say("rename {} to Corbelwick.dll", chosen_name)
                : say("none needed; before you install Corbelwick anew, remove {}, or SFSE "
                      "loads both",
                      chosen_name);
        // When the chosen copy already has a fault, its own finding and fix stand alone: renaming
        // it would not make it load.
        if (result.level != status::fail)
        {
            result.add({.code = "plugin_other_name",
                        .level = status::warning,
                        .text = say("Corbelwick is {}, under another name than Corbelwick.dll: "
                                    "SFSE loads every DLL in {}, whatever its name",
                                    shown_in_view(game, chosen->path), path_text(kPlugins)),
                        .fix = fix,
                        .path = shown_in_plugins(chosen->path)});
        }
        if (named)
        {
            // What the file under the plugin's name is, beside the copy that counts.
            layer named_line;
            // Judged into a scratch layer, of which only the findings are kept. The named file
            // lost to `chosen`, so its rank is 0 or 1, and judge_copy always has a finding for it:
            // refused, not Corbelwick, or made for another game version.
            judge_copy(*named, named_shown, game, named_line);
            for (auto found : named_line.findings)
            {
                // Only a warning, because the chosen copy is the one that counts. The fix is
                // replaced as well, since the one judge_copy gives, such as installing again, does
                // not deal with the second file.
                found.level = status::warning;
                found.text = say("{}: {}", named_shown, found.text);
                found.fix = fix;
                result.add(std::move(found));
            }
        }
    }
    for (const auto* copy : copies)
    {
        // Both have been told above. With Corbelwick.dll and "Corbelwick (1).dll" of equal rank,
        // only the latter gets this finding.
        if (copy == chosen || copy == named)
        {
            continue;
        }
        const auto copy_shown = shown_in_view(game, copy->path);
        result.add({.code = "plugin_second_copy",
                    .level = status::warning,
                    .text = say("{} is Corbelwick too: SFSE may load both, and both would write "
                                "one log file",
                                copy_shown),
                    .fix = say("remove {} from {} and keep {}", path_text(copy->path.filename()),
                               path_text(kPlugins), chosen_name),
                    .path = shown_in_plugins(copy->path)});
        layer origin{};
        set_origin(game, game.view.source_of(copy->path), origin);
        // back() is the finding added just above, so nothing may be added between the two.
        result.findings.back().from = origin.from;
        result.findings.back().mod = origin.mod;
    }
    set_origin(game, game.view.source_of(chosen->path), result);
    // Asked for the plugin's own file name even when another copy was chosen, since that is the
    // name under which a mod would hold it.
    add_view_notes(game, kPlugins / kPluginFile, named_shown, result);
    return result;
}

// Works in two steps: a verdict collects what is wrong with the file, then it is turned into a
// layer, which takes the origin and the view's notes.
layer library_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto& target = game.target;
    const auto relative = library_path(target.game_version, *target.platform);
    const auto file = game.view.find(relative);
    const auto& path = file.path;
    const auto shown = shown_from(path_text(relative), file.from);
    verdict result(shown, target, true);
    // Whatever else is there, or a status that cannot be read, is for the read to tell.
    std::error_code ignored;
    // status follows links, so a link to a file that is gone counts as not found. An error other
    // than that gives neither of the two types tested here and goes to the last branch.
    const auto status = fs::status(path, ignored);
    if (status.type() == fs::file_type::not_found)
    {
        // Whether the other store's library is there is passed along, as the likely sign of a
        // download meant for the other store.
        result.no_file(
            fs::exists(
                game.view.find(library_path(target.game_version, other_store(*target.platform)))
                    .path,
                ignored),
            game.view.is_mod_organizer());
        add_near_names(game, relative, result);
    }
    else if (status.type() == fs::file_type::directory)
    {
        result.not_a_file();
    }
    else
    {
        // What is no regular file (a pipe, a device) is a fault of this layer on either system,
        // and is never read.
        std::optional<file_kind> kind;
        // In this block `file` is the open handle and hides the view's entry of the same name,
        // which is used again below for the origin. The handle only serves to learn the kind;
        // read_library is given the path.
        const unique_c_file file(open_to_read(path, kind));
        if (!file && kind)
        {
            result.not_a_file(not_regular(*kind));
        }
        else
        {
            // Also reached when the open failed without giving a kind, so that read_library meets
            // the failure and tells it. A command_error is not caught here, unlike in
            // add_near_names, where the file is only a candidate.
            result.library(read_library(path, target.game_version));
        }
    }
    auto seen = result.as_layer();
    set_origin(game, file.from, seen);
    add_view_notes(game, relative, shown, seen);
    return seen;
}
} // namespace versionlib
