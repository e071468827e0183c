/*
 * Reads an instance's ModOrganizer.ini and its profile's mod list from disk and turns them into a
 * view of the game's folder with the mods laid over it. find_instances gathers the instances
 * through read_instance, and start_of later builds the view of one of them. Reading hands its
 * failures back as text in `why`, which becomes a passed_over line in a search and a finding in
 * start_of. Only a folder the player named himself makes a failure end the command.
 */
#include "mo2/Mo2Instance.h"

#include "cli/CommandError.h"
#include "cli/CommandLine.h"
#include "cli/PrintableText.h"
#include "files/FileQueries.h"
#include "files/PerSystemFiles.h"
#include "files/WholeFiles.h"
#include "files/WindowsNames.h"
#include "language/Translate.h"
#include "search/GameFolder.h"
#include "search/GameSearch.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// An instance's files are a few kilobytes; a larger one is none of MO2's.
constexpr std::size_t kLargestInstanceFile = 1 << 20;

// The text of the file at `path`, or why it cannot be read.
std::optional<std::string> read_small_text(const fs::path& path, std::string& why)
{
    try
    {
        // Asking for one byte past the limit tells a file of exactly 1,048,576 bytes, which is
        // accepted, from a larger one, which is refused.
        const auto bytes = read_file(path, kLargestInstanceFile + 1);
        if (bytes.size() > kLargestInstanceFile)
        {
            why = say_count(kLargestInstanceFile, "larger than {} byte", "larger than {} bytes",
                            kLargestInstanceFile);
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    catch (const command_error& error)
    {
        // The message names the path, which the caller names already.
        const auto named = printable(path_text(path)) + ": ";
        // The prefix is cut only where the message really begins with the path and a colon; any
        // other message is kept whole, so no part of the reason is lost.
        why = error.message.starts_with(named) ? error.message.substr(named.size()) : error.message;
        return std::nullopt;
    }
}

// The error_code form keeps this from throwing: a path that cannot be queried counts as no folder.
bool is_folder(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

std::string_view fault_name(text_fault_kind kind)
{
    switch (kind)
    {
    case text_fault_kind::not_utf8:
        return tr("it is not UTF-8 text");
    case text_fault_kind::section_not_closed:
        return tr("a [section] without its closing ]");
    case text_fault_kind::not_a_key:
        return tr("a line that is neither a [section] nor a key=value");
    case text_fault_kind::quote_not_closed:
        return tr("the text ends inside quotes");
    case text_fault_kind::no_mark:
        return tr("a line that starts with none of + - * #");
    case text_fault_kind::no_name:
        return tr("a line without a mod's name");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind is added without its text.
    return {};
}

std::string fault_text(const text_fault& fault)
{
    return say("line {}: {}", fault.line, fault_name(fault.kind));
}
} // namespace

std::optional<mo2_instance> read_instance(const fs::path& folder, std::string& why)
{
    const auto ini_path = find_in_folder(folder, "ModOrganizer.ini");
    std::string read_why;
    const auto text = read_small_text(ini_path, read_why);
    if (!text)
    {
        why = say("{} could not be read ({})", path_text(ini_path), read_why);
        return std::nullopt;
    }
    const auto read = read_qt_ini(*text);
    // One fault refuses the whole file: the keys read before it are dropped, so no instance is
    // built from half of its settings.
    if (read.fault)
    {
        why = say("{} could not be read ({})", path_text(ini_path), fault_text(*read.fault));
        return std::nullopt;
    }
    mo2_instance instance{.folder = folder, .settings = settings_of(read.ini)};
    if (instance.settings.game_path)
    {
        // A relative game path counts from the instance's folder, not from its base. Where the
        // path leads nowhere, `game` stays empty and the instance is still returned.
        instance.game = instance_path(*instance.settings.game_path, folder, folder);
    }
    return instance;
}

bool is_starfield(const mo2_instance& instance)
{
    // An instance that names no game is no match; "STARFIELD" is one.
    return instance.settings.game_name &&
           equal_but_for_ascii_case<char>(*instance.settings.game_name, "Starfield");
}

mo2_start start_of(const mo2_instance& instance, const fs::path& game_folder)
{
    const auto& settings = instance.settings;
    // The view starts with the game's folder as its lowest layer. It is the caller's
    // `game_folder`, which need not be instance.game.
    mo2_start start{.instance = path_text(instance.folder),
                    .profile = settings.profile,
                    .view = data_view(game_folder)};
    // The base comes first because the three folders below are resolved against it. A base that is
    // relative counts from the instance's folder, and one that leads nowhere is replaced by that
    // folder.
    const auto base = settings.base.empty()
                          ? instance.folder
                          : instance_path(settings.base, instance.folder, instance.folder)
                                .value_or(instance.folder);
    const auto mods = instance_path(settings.mods, base, instance.folder);
    const auto profiles = instance_path(settings.profiles, base, instance.folder);
    const auto overwrite = instance_path(settings.overwrite, base, instance.folder);
    const auto list_path =
        profiles ? find_in_folder(*profiles, fs::path(file_path(settings.profile)) / "modlist.txt")
                 : fs::path();
    std::string why;
    const auto text = profiles ? read_small_text(list_path, why) : std::nullopt;
    const auto list = text ? read_mod_list(*text) : mod_list_result{};
    // A fault anywhere in the list gives up all of its mods, those read before it too, and leaves
    // one warning. The overwrite folder is still added further down.
    if (!text || list.fault)
    {
        const auto shown = profiles ? path_text(list_path) : settings.profiles;
        start.problems.push_back(
            {.code = "mo2_mod_list_unreadable",
             .level = status::warning,
             .text = say("{} could not be read ({}): the view holds none of the profile's mods",
                         shown, list.fault ? fault_text(*list.fault) : why),
             .fix = say("select the profile \"{}\" in Mod Organizer 2 and tick its mods again",
                        settings.profile),
             .path = shown});
    }
    else if (mods)
    {
        // The mods' folders by their names folded, from one listing: the name as it is written
        // first, else the first of another case, as find_in_folder finds it.
        std::map<std::string, fs::path> folders;
        std::error_code error;
        // A listing that fails ends the loop without throwing. Names missing from the map then
        // fall back to their exact path in folder_of.
        for (fs::directory_iterator each(*mods, error); !error && each != fs::directory_iterator();
             each.increment(error))
        {
            // The index makes an empty path for a new key, so empty means not seen yet. Of "Armor"
            // and "armor" the one listed first stays.
            auto& kept = folders[windows_name_key(path_text(each->path().filename()))];
            if (kept.empty())
            {
                kept = each->path();
            }
        }
        const auto folder_of = [&](const std::string& name)
        {
            // For a line "+My Mod" and a folder listed as "my mod", the spellings differ, so the
            // exact path is tried on disk and the listed one is used if it is no folder. That disk
            // query comes last and is made for such names alone. A mod without a folder gets its
            // exact path.
            const auto exact = *mods / file_path(name);
            const auto found = folders.find(windows_name_key(name));
            return found == folders.end() || found->second.filename() == exact.filename() ||
                           is_folder(exact)
                       ? exact
                       : found->second;
        };
        // The first line has the highest priority: the layers go from the last line up.
        for (auto entry = list.mods.rbegin(); entry != list.mods.rend(); ++entry)
        {
            if (entry->separator || entry->is == mod_entry::state::foreign)
            {
                continue;
            }
            const auto folder = folder_of(entry->name);
            if (entry->is == mod_entry::state::disabled)
            {
                // Unticked mods stay out of the layers, so find never answers with their files;
                // unticked_holding names those that have a given file.
                start.view.add_unticked(entry->name, folder);
                continue;
            }
            // With the lines +A, -B, +C, C is added first and A last. data_view::find starts at
            // the last layer added, so A's file wins over C's.
            start.view.add_layer({.is = view_source::kind::mod, .mod = entry->name}, folder);
        }
    }
    if (overwrite)
    {
        // Added after the mods, so that its files win over the same files in every mod.
        start.view.add_layer({.is = view_source::kind::overwrite}, *overwrite);
    }
    // Comes after the last add_layer because it lists the layers present now; one added later
    // would be listed only when first looked into.
    start.view.list_mods();
    return start;
}

mo2_search find_instances(const std::optional<fs::path>& given, const std::vector<fs::path>& games)
{
    mo2_search found;
    const auto take = [&](const fs::path& folder)
    {
        for (const auto& known : found.instances)
        {
            // One folder can be reached by several paths, so identities are compared, not
            // spellings, and before the file is read again.
            if (folder_identity(known.folder) == folder_identity(folder))
            {
                return;
            }
        }
        std::string why;
        if (auto instance = read_instance(folder, why))
        {
            if (is_starfield(*instance))
            {
                found.instances.push_back(std::move(*instance));
            }
        }
        else
        {
            found.passed_over.push_back(
                say("Mod Organizer 2's instance in {} is passed over: {}", path_text(folder), why));
        }
    };
    if (given)
    {
        std::string why;
        auto instance = read_instance(*given, why);
        if (!instance)
        {
            // The code below uses *instance without another test, so it relies on fail not
            // returning.
            fail("check: --mo2 {}: {}", printable(path_text(*given)), printable(why));
        }
        if (!is_starfield(*instance))
        {
            fail("check: --mo2 {}: its instance is for {}, not Starfield",
                 printable(path_text(*given)),
                 printable(instance->settings.game_name.value_or("no game")));
        }
        found.instances.push_back(std::move(*instance));
        return found;
    }
    // A portable instance: MO2's program and its ModOrganizer.ini in one folder.
    const auto here = fs::current_path();
    if (is_file(find_in_folder(here, "ModOrganizer.exe")) &&
        is_file(find_in_folder(here, "ModOrganizer.ini")))
    {
        take(here);
        // The search ends here even when take turned the instance down, for damage or for another
        // game; the result then holds no instance.
        if (is_file(find_in_folder(here, "portable.txt")))
        {
            return found; // MO2 started here uses it and hides the global instances
        }
    }
    for (const auto& instances : global_instance_folders(games))
    {
        for (const auto& folder : entries_of(instances))
        {
            // Folders without the ini are skipped silently, so passed_over gets a line only where
            // there was a file to read.
            if (is_folder(folder) && is_file(find_in_folder(folder, "ModOrganizer.ini")))
            {
                take(folder);
            }
        }
    }
    return found;
}
} // namespace versionlib
