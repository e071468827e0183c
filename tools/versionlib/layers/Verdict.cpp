/*
 * Turns the outcome of checking one address library file against a game into problems, each with a
 * code, a text and a fix, and those into one layer of a report. The constructor and the public
 * calls append to problems_ or near_names_ and set two flags; as_layer() reads them all, so it has
 * to be called last. library() hands every problem of the checked file to add(), which picks the
 * wording by kind, and goes on to look up ids only when the table is whole. The order of the calls
 * shows in the result, since the first problem gives the layer its code unless a near name takes
 * its place.
 */
#include "layers/Verdict.h"

#include "PluginInfo.h"
#include "REL/EntryLookup.h"
#include "files/WholeFiles.h"
#include "game/IDs.h"
#include "game/Version.h"
#include "language/Translate.h"
#include "layers/Library.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace versionlib
{
namespace
{
namespace db = REL::database;

constexpr auto kBuiltFor = game::kBuiltForVersion;

// The end of the sentence that add_misplaced() starts with an object's name and offset. That
// function words outside_image and past_section_end itself, so these reach the general line at the
// end only if another caller passes them.
std::string_view section_text(db::placement where)
{
    switch (where)
    {
    case db::placement::in_headers:
        return tr("is in the game's headers");
    case db::placement::in_code:
        return tr("is in the game's code");
    case db::placement::in_read_only_data:
        return tr("is in the game's read-only data");
    case db::placement::between_sections:
        return tr("is in none of the game's sections");
    // Named one by one instead of under a default, so a compiler that warns of unhandled
    // enumerators can point here when a placement is added.
    case db::placement::fits:
    case db::placement::outside_image:
    case db::placement::in_writable_data:
    case db::placement::past_section_end:
        break;
    }
    return tr("is not in the game's writable data");
}
} // namespace

// The body reads target_, since the parameter has been moved from by then. A mismatch found here
// comes before whatever later calls add, so its code is the layer's unless a near name comes
// first.
verdict::verdict(std::string file, check_target target, bool installed_plugin_judged)
    : file_(std::move(file)), target_(std::move(target))
{
    // The plugin names the one game version it is built for to the host.
    if (!installed_plugin_judged && target_.game_version != kBuiltFor)
    {
        // Kept beside the problem itself so that headline() can tell a file that fits, but whose
        // game version the plugin is not built for, from a file that does not fit.
        build_mismatch_ = true;
        add("plugin_other_game_version",
            say("{} {} is made for Starfield {} and names only that version to SFSE; this game "
                "is Starfield {}",
                CORBELWICK_NAME, CORBELWICK_RELEASE_VERSION, kBuiltFor.text("."),
                target_.game_version.text(".")),
            say("use a Corbelwick release made for Starfield {}", target_.game_version.text(".")));
    }
}

// The store is named only when the game was found; a check against a bare version leaves it out.
std::string verdict::game() const
{
    return target_.platform ? say("Starfield {} ({})", target_.game_version.text("."),
                                  store_name(*target_.platform))
                            : say("Starfield {}", target_.game_version.text("."));
}

// Continues "install ... for" in the fixes, so even without a known store it reminds the player
// that the file depends on the store as well as the version.
std::string verdict::in_store() const
{
    return target_.platform ? say("{} and your store ({})", target_.game_version.text("."),
                                  store_name(*target_.platform))
                            : say("{} and your store", target_.game_version.text("."));
}

// The level is left at the default of a finding, where near_name() sets its own.
void verdict::add(std::string code, std::string text, std::string fix)
{
    problems_.push_back({.code = std::move(code), .text = std::move(text), .fix = std::move(fix)});
}

void verdict::no_file(bool other_store_file, bool in_mod_organizer)
{
    // Changes two things later: headline() says that the file is missing instead of that it does
    // not fit, and as_layer() puts near names ahead of the problems.
    missing_ = true;
    std::string beside;
    // The other store can be worked out only from a known one. Without it `beside` stays empty,
    // while the code below still tells that the other store's file is there.
    if (other_store_file && target_.platform)
    {
        // Same game version, other store. Only the file name is shown, because the sentence has
        // already named the folder.
        const auto other = other_store(*target_.platform);
        beside = say("; there is {}, the file for {}",
                     path_text(library_path(target_.game_version, other).filename()),
                     other == store::Steam ? tr("Steam") : tr("the Microsoft Store"));
    }
    // Mod Organizer 2 shows the mods' files, the address library among them, only to the
    // programs it starts.
    add(other_store_file ? "address_library_other_store_only" : "address_library_missing",
        say("there is no address library for this game version and store in {}{}",
            path_text(plugins_folder()), beside),
        in_mod_organizer
            ? say("install the Address Library for SFSE plugins for {} as a mod of Mod Organizer "
                  "2, and tick it",
                  in_store())
            : say("install the Address Library for SFSE plugins for {}; with Mod Organizer 2, run "
                  "versionlib from MO2 (add it as an executable), where it sees the mods' files",
                  in_store()));
}

// Leaves missing_ unset, since something does stand at the path: the headline then says that it
// does not fit, not that it is missing.
void verdict::not_a_file(std::string_view what)
{
    add("address_library_not_a_file",
        what.empty() ? say("something of that name exists but cannot be opened: a folder")
                     : say("something of that name exists but cannot be read: {}", what),
        say("remove it and install the address library file again"));
}

// Needs target_.platform to be set, as it is dereferenced without a test: the file that the plugin
// reads can be named only for a known store.
void verdict::not_read_by_plugin()
{
    add("address_library_not_read",
        say("Corbelwick does not read this file: in {} it reads {}", game(),
            path_text(library_path(target_.game_version, *target_.platform))),
        say("install the Address Library for SFSE plugins for {}", in_store()));
}

// Kept apart from problems_ so that as_layer() can place near names before or after the problems.
// One near name is enough to keep headline() from saying that the file fits.
void verdict::near_name(std::string text, std::string fix, std::string path)
{
    near_names_.push_back({.code = "address_library_near_name",
                           .level = status::fail,
                           .text = std::move(text),
                           .fix = std::move(fix),
                           .path = std::move(path)});
}

// Kinds that concern a single id get the wording for ids; whatever else there is, a new kind
// included, counts as a problem of the file as a whole.
void verdict::add(const db::problem& found, const db::file_check& file)
{
    switch (found.kind)
    {
    case db::problem_kind::missing_id:
        add_missing_id(found);
        return;
    case db::problem_kind::misplaced:
        add_misplaced(found);
        return;
    default:
        add_file_problem(found, file);
        return;
    }
}

void verdict::add_file_problem(const db::problem& found, const db::file_check& file)
{
    const auto& header = file.header;
    // For files cut short or with an impossible count: `what` opens the sentence, and the fix is
    // to download again, not just to install again.
    const auto broken_download = [&](std::string code, std::string what)
    {
        add(std::move(code), say("{}: a broken download", what),
            say("download and install the address library again"));
    };
    // `what` is joined straight onto "damaged", so it brings its own punctuation, ": ..." or "
    // (...)"; an empty one leaves the sentence bare.
    const auto damaged = [&](std::string code, std::string what)
    {
        add(std::move(code), say("the address library file is damaged{}", what),
            say("install the address library again"));
    };
    switch (found.kind)
    {
    case db::problem_kind::unsupported_format:
        add("address_library_unsupported_format",
            say("the file is not an address library of the format Corbelwick reads: its format "
                "is {}, Corbelwick reads {}",
                found.value, db::kFormat),
            say("replace it with the current Address Library for SFSE plugins"));
        return;
    case db::problem_kind::header_ends_early:
    case db::problem_kind::entries_end_early:
        broken_download("address_library_ends_early",
                        say("the file ends early ({})", describe(found, header)));
        return;
    case db::problem_kind::table_too_large:
        // The count is passed twice: first to choose between the singular and the plural text,
        // then to fill the placeholder.
        broken_download(
            "address_library_too_large",
            say_count(found.value,
                      "the file counts {} entry, more than this computer can hold in memory",
                      "the file counts {} entries, more than this computer can hold in memory",
                      found.value));
        return;
    case db::problem_kind::version_mismatch:
        add("address_library_other_game_version",
            say("the address library is for another game version: {}", found.version.text(".")),
            say("install the one for {}", in_store()));
        return;
    case db::problem_kind::no_entries:
        damaged("address_library_empty", say(": its header says it has no entries"));
        return;
    case db::problem_kind::unhandled_type:
        damaged("address_library_damaged", fmt::format(" ({})", describe(found, header)));
        return;
    case db::problem_kind::pointer_size:
        damaged("address_library_pointer_size",
                say(": it scales its offsets by a pointer size of {} (byte {}: entry {} of {})",
                    found.value, found.byte, found.entry, header.address_count));
        return;
    case db::problem_kind::duplicate_id:
        damaged("address_library_duplicate_id",
                say(": it has more than one entry for id {}", found.id));
        return;
    // add() sends the first two of these elsewhere. A kind that breaks out of the switch still
    // gets the general line on damage below, so no problem is dropped in silence.
    case db::problem_kind::missing_id:
    case db::problem_kind::misplaced:
    case db::problem_kind::published_table_short: // only where a table was published
        break;
    }
    damaged("address_library_damaged", "");
}

void verdict::add_missing_id(const db::problem& found)
{
    const auto install = say("install the address library for {}", in_store());
    const auto* used = game::find_used_object(found.id);
    // Null means that the id is not one of the plugin's own, so it can only be one asked for with
    // --id, and there is no object name to show.
    if (!used)
    {
        add("address_library_missing_given_id",
            say("the address library lacks id {}, given with --id: it is for another game "
                "version or incomplete",
                found.id),
            install);
        return;
    }
    add("address_library_missing_id",
        say("the address library lacks {} (id {}), an entry Corbelwick needs: it is for another "
            "game version or incomplete",
            used->name, used->id),
        install);
}

// found.id has to be one of the plugin's own ids: the object is taken by reference, with no test
// for an unknown id as in add_missing_id().
void verdict::add_misplaced(const db::problem& found)
{
    const auto install = say("install the address library for {}", in_store());
    const auto& used = game::used_object_of(found.id);
    // The offset is written in hexadecimal with its prefix: a value of 4096 reads "at offset
    // 0x1000".
    const auto at = say("{} (id {}) at offset {:#x}", used.name, used.id, found.value);
    const auto misplaced = [&](std::string text)
    {
        add("address_library_misplaced_object", std::move(text), install);
    };
    // Tested before the placement, so a misplaced function is always said to be outside the game's
    // code, even when it lies outside the whole image. The branches below are for objects that
    // belong in writable data.
    if (used.kind == game::object_kind::function)
    {
        misplaced(say("{} is outside the game's code: the address library does not fit this "
                      "game, or it is damaged",
                      at));
    }
    else if (found.where == db::placement::outside_image)
    {
        misplaced(
            say("{} is outside the game image: the address library does not fit this game", at));
    }
    else if (found.where == db::placement::past_section_end)
    {
        misplaced(say("{} runs past the end of the game's writable data: the address library "
                      "does not fit this game, or it is damaged",
                      at));
    }
    else
    {
        misplaced(say("{} {}, not in its writable data: the address library does not fit this "
                      "game, or it is damaged",
                      at, section_text(found.where)));
    }
}

// Reports the file's own problems first, then the plugin's ids, then those given with --id; the
// report keeps that order.
void verdict::library(const db::file_check& file)
{
    for (const auto& found : file.problems)
    {
        add(found, file);
    }
    // The ids are looked up in a whole table; a game version that differs leaves it whole.
    if (!file.decoded || std::any_of(file.problems.begin(), file.problems.end(),
                                     [](const db::problem& found)
                                     { return found.kind != db::problem_kind::version_mismatch; }))
    {
        // In a partial or damaged table an id may be absent only because of the damage. A file
        // with a duplicate id, for example, gets that one problem and no list of missing ids after
        // it.
        return;
    }
    // Null when the game's image is not known; headline() then says that where the ids point is
    // unchecked.
    const auto* image = target_.image ? &*target_.image : nullptr;
    for (const auto& used : game::kUsedIds)
    {
        if (const auto found = db::check_object(file.entries, used, image))
        {
            add(*found, file);
        }
    }
    // An id of the plugin's given with --id again is checked above, once.
    for (const auto id : target_.more_ids)
    {
        if (!game::find_used_object(id) && !db::find_entry(file.entries, id))
        {
            // Only the kind and the id are filled in, which is all that the path through
            // add_missing_id() reads.
            add(db::problem{.kind = db::problem_kind::missing_id, .id = id}, file);
        }
    }
}

std::string verdict::headline() const
{
    if (problems_.empty() && near_names_.empty())
    {
        // Counts with the same filter as the last loop of library(), so both agree on which ids
        // are extra: of three ids given, one of them the plugin's, `more` is 2.
        const auto more =
            std::count_if(target_.more_ids.begin(), target_.more_ids.end(),
                          [](std::uint64_t id) { return !game::find_used_object(id); });
        // Only the plugin's ids are looked up in the game; those given with --id are only
        // looked for in the file, a clause of their own with its own count.
        const auto used = game::kUsedIds.size();
        const auto present =
            target_.image
                ? say_count(used,
                            "{} fits {}; the {} id that Corbelwick uses is present and "
                            "points into the game",
                            "{} fits {}; all {} ids that Corbelwick uses are present and point "
                            "into the game",
                            file_, game(), used)
                : say_count(used,
                            "{} fits {}; the {} id that Corbelwick uses is present (where "
                            "it points is unchecked: the file is not in the {} "
                            "folder of a game)",
                            "{} fits {}; all {} ids that Corbelwick uses are present (where they "
                            "point is unchecked: the file is not in the {} "
                            "folder of a game)",
                            file_, game(), used, path_text(plugins_folder()));
        if (more == 0)
        {
            return present;
        }
        return present + say_count(static_cast<std::uint64_t>(more),
                                   "; the {} more id given with --id is present too",
                                   "; the {} more ids given with --id are present too", more);
    }
    // Comes before the build mismatch, so a missing file is called missing even when the game
    // version is also one the plugin is not built for.
    if (missing_)
    {
        return say("{} is missing", file_);
    }
    // The flag is set only together with a problem of its own, so a count of 1 means that nothing
    // else was found against the file.
    if (build_mismatch_ && problems_.size() == 1)
    {
        return say("{} fits {}, but Corbelwick does not run on that version", file_, game());
    }
    return say("{} does not fit {}", file_, game());
}

layer verdict::as_layer() const
{
    // Starts from the first problem's code, or the code for a fit when there is none; a near name
    // that comes first replaces it below.
    layer result{.code = problems_.empty() ? "address_library_fits" : problems_.front().code,
                 .text = headline(),
                 .path = file_};
    // Where the file is missing, a near name is the likelier cause, and its own fix (a rename, a
    // move) the likelier cure: it comes first, and its code is the layer's.
    const bool near_name_first = missing_ && !near_names_.empty();
    if (near_name_first)
    {
        for (const auto& found : near_names_)
        {
            result.add(found);
        }
        result.code = near_names_.front().code;
    }
    for (const auto& found : problems_)
    {
        result.add(found);
    }
    if (!near_name_first)
    {
        for (const auto& found : near_names_)
        {
            result.add(found);
        }
    }
    return result;
}
} // namespace versionlib
