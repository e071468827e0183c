/*
 * Gathers what is wrong with an address library for one game and turns it into a report and an
 * exit status. The constructor records a game version the plugin is not built for; the caller then
 * tells what it found at the file's place. Each finding becomes a pair of problem and fix in
 * problems_, kept in the order of the calls. library() takes the file's own problems first and
 * goes on to the ids only when the table is usable. write() comes last: an empty problems_ means
 * the file fits, otherwise the two flags and the number of problems choose the first line.
 */
#include "Verdict.h"

#include "CommandLine.h"
#include "Library.h"
#include "PluginInfo.h"
#include "Translate.h"
#include "WholeFiles.h"
#include "game/IDs.h"
#include "game/Version.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace versionlib
{
namespace
{
namespace db = REL::database;

constexpr auto kBuiltFor = game::kBuiltForVersion;

// Words the place of a misplaced data object for add(). Places with a sentence of their own there,
// outside the image and past the section's end, do not need a text here and share the general one.
// With no default label, a compiler that warns about unhandled enumerators can point out a new
// one.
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
    case db::placement::fits:
    case db::placement::outside_image:
    case db::placement::in_writable_data:
    case db::placement::past_section_end:
        break;
    }
    return tr("is not in the game's writable data");
}
} // namespace

// The body reads target_ and not target, which has been moved from by then. A mismatch is recorded
// before anything about the file, so it is the first problem listed.
verdict::verdict(std::string file, check_target target)
    : file_(std::move(file)), target_(std::move(target))
{
    // The plugin names the one game version it is built for to the host.
    if (target_.game_version != kBuiltFor)
    {
        // Kept apart from the problem's text so that write() can tell a file that fits from one
        // that does not when this is the sole problem.
        build_mismatch_ = true;
        add(say("{} {} is made for Starfield {} and names only that version to SFSE; this game "
                "is Starfield {}",
                CORBELWICK_NAME, CORBELWICK_RELEASE_VERSION, kBuiltFor.text("."),
                target_.game_version.text(".")),
            say("use a Corbelwick release made for Starfield {}", target_.game_version.text(".")));
    }
}

// Names the game for the verdict line; the store in brackets is left out when no game was found
// and platform is empty.
std::string verdict::game() const
{
    return fmt::format("Starfield {}{}", target_.game_version.text("."),
                       target_.platform
                           ? fmt::format(" ({})", REL::platform_name(*target_.platform))
                           : std::string{});
}

std::string verdict::in_store() const
{
    return say("{} and your store{}", target_.game_version.text("."),
               target_.platform ? fmt::format(" ({})", REL::platform_name(*target_.platform))
                                : std::string{});
}

void verdict::add(std::string text, std::string fix)
{
    problems_.push_back({std::move(text), std::move(fix)});
}

// Sets missing_, which makes write() say that the file is missing instead of that it does not fit.
// The other store's file is named only when the store is known, since its name is worked out from
// the opposite of that store.
void verdict::no_file(bool other_store_file)
{
    missing_ = true;
    std::string beside;
    if (other_store_file && target_.platform)
    {
        const auto other = other_store(*target_.platform);
        const auto file = path_text(library_path(target_.game_version, other).filename());
        // Each store has a whole sentence of its own, so a translation need not fit a store's name
        // into a shared one.
        beside = other == store::Steam
                     ? say("; there is {}, the file for Steam", file)
                     : say("; there is {}, the file for the Microsoft Store", file);
    }
    // Mod Organizer 2 shows the mods' files, the address library among them, only to the
    // programs it starts.
    add(say("there is no address library for this game version and store in "
            "Data\\SFSE\\Plugins{}",
            beside),
        say("install the Address Library for SFSE plugins for {}; with Mod Organizer 2, run "
            "versionlib from MO2 (add it as an executable), where it sees the mods' files",
            in_store()));
}

void verdict::not_a_file()
{
    add(std::string(tr("something of that name exists but cannot be opened: a folder")),
        std::string(tr("remove it and install the address library file again")));
}

// Call this only for a target with a platform: the optional is read without a test to work out the
// path the plugin would read.
void verdict::not_read_by_plugin()
{
    add(say("Corbelwick does not read this file: in {} it reads {}", game(),
            path_text(library_path(target_.game_version, *target_.platform))),
        say("install the Address Library for SFSE plugins for {}", in_store()));
}

// Turns one coded problem into text and fix. Most kinds return from their own case; a kind that
// breaks out gets the general damage text at the end.
void verdict::add(const db::problem& found, const db::file_check& file)
{
    const auto& header = file.header;
    const auto broken_download = [&](const std::string& what)
    {
        add(say("{}: a broken download", what),
            std::string(tr("download and install the address library again")));
    };
    const auto damaged = [&](const std::string& what)
    {
        add(say("the address library file is damaged{}", what),
            std::string(tr("install the address library again")));
    };
    // Shared by the cases for missing and misplaced ids. Their fixes are equal strings, so write()
    // can print the fix once after a run of such problems.
    const auto install = say("install the address library for {}", in_store());
    switch (found.kind)
    {
    case db::problem_kind::unsupported_format:
        add(say("the file is not an address library of the format Corbelwick reads: its format is "
                "{}, Corbelwick reads {}",
                found.value, db::kFormat),
            std::string(tr("replace it with the current Address Library for SFSE plugins")));
        return;
    case db::problem_kind::header_ends_early:
    case db::problem_kind::entries_end_early:
        broken_download(say("the file ends early ({})", describe(found, header)));
        return;
    case db::problem_kind::table_too_large:
        broken_download(say(
            "the file counts {} entries, more than this computer can hold in memory", found.value));
        return;
    case db::problem_kind::version_mismatch:
        add(say("the address library is for another game version: {}", found.version.text(".")),
            say("install the one for {}", in_store()));
        return;
    case db::problem_kind::no_entries:
        damaged(std::string(tr(": its header says it has no entries")));
        return;
    case db::problem_kind::unhandled_type:
        damaged(fmt::format(" ({})", describe(found, header)));
        return;
    case db::problem_kind::pointer_size:
        damaged(say(": it scales its offsets by a pointer size of {} (byte {}: entry {} of {})",
                    found.value, found.byte, found.entry, header.address_count));
        return;
    case db::problem_kind::duplicate_id:
        damaged(say(": it has more than one entry for id {}", found.id));
        return;
    case db::problem_kind::missing_id:
    {
        // Both the plugin's ids and those given with --id arrive as missing_id; this search tells
        // them apart, since only the plugin's have a name to show.
        const auto used = std::find_if(game::kUsedIds.begin(), game::kUsedIds.end(),
                                       [&](const auto& object) { return object.id == found.id; });
        if (used == game::kUsedIds.end())
        {
            add(say("the address library lacks id {}, given with --id: it is for another game "
                    "version or incomplete",
                    found.id),
                install);
            return;
        }
        add(say("the address library lacks {} (id {}), an entry Corbelwick needs: it is for "
                "another game version or incomplete",
                used->name, used->id),
            install);
        return;
    }
    case db::problem_kind::misplaced:
    {
        // The id is looked up among the plugin's objects, which holds because library() checks the
        // placement of those alone; ids from --id are tested for presence only.
        const auto& used = game::used_object_of(found.id);
        const auto at = say("{} (id {}) at offset {:#x}", used.name, used.id, found.value);
        // Functions are sorted out before the place is looked at: one that lies in writable data,
        // for example, is still reported as outside the code. The branches after this are for data
        // objects.
        if (used.kind == game::object_kind::function)
        {
            add(say("{} is outside the game's code: the address library does not fit this game, "
                    "or it is damaged",
                    at),
                install);
        }
        else if (found.where == db::placement::outside_image)
        {
            add(say("{} is outside the game image: the address library does not fit this game", at),
                install);
        }
        else if (found.where == db::placement::past_section_end)
        {
            add(say("{} runs past the end of the game's writable data: the address library does "
                    "not fit this game, or it is damaged",
                    at),
                install);
        }
        else
        {
            add(say("{} {}, not in its writable data: the address library does not fit this game, "
                    "or it is damaged",
                    at, section_text(found.where)),
                install);
        }
        return;
    }
    case db::problem_kind::published_table_short: // only where a table was published
        break;
    }
    // Reached by a kind that has no wording above; the empty detail leaves the plain sentence that
    // the file is damaged.
    damaged(std::string{});
}

// Reports the file's own problems, then checks the ids, but only in a table that was decoded and
// has no problem besides its version. Looking ids up in a broken table would add a missing id for
// each entry the damage took away.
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
        return;
    }
    // Null when the target has no image; the OK line of write() then says that the places are
    // unchecked.
    const auto* image = target_.image ? &*target_.image : nullptr;
    for (const auto& used : game::kUsedIds)
    {
        // Gives at most one problem for each object the plugin uses, so an id adds one line at
        // most here.
        if (const auto found = db::check_object(file.entries, used, image))
        {
            add(*found, file);
        }
    }
    // An id of the plugin's given with --id again is checked above, once.
    for (const auto id : target_.more_ids)
    {
        const bool plugins = std::any_of(game::kUsedIds.begin(), game::kUsedIds.end(),
                                         [id](const auto& used) { return used.id == id; });
        if (!plugins && !db::find_entry(file.entries, id))
        {
            // Built by hand with the kind and the id alone, which is what the missing_id case of
            // add() reads. As the id is not one of the plugin's, it gets the wording for --id.
            add(db::problem{.kind = db::problem_kind::missing_id, .id = id}, file);
        }
    }
}

// Changes nothing in the verdict and returns kVersionlibOk exactly when problems_ is empty, a
// differing game version included among the problems.
int verdict::write(std::ostream& out) const
{
    std::string text;
    if (problems_.empty())
    {
        // Leaves out the plugin's own ids, which the total beside it already counts. If one of
        // three ids given with --id is the plugin's, the line says 2 more.
        const auto more =
            std::count_if(target_.more_ids.begin(), target_.more_ids.end(),
                          [](std::uint64_t id)
                          {
                              return std::none_of(game::kUsedIds.begin(), game::kUsedIds.end(),
                                                  [id](const auto& used) { return used.id == id; });
                          });
        text = say("OK: {} fits {}; all {} ids that Corbelwick uses{} are present{}", file_, game(),
                   game::kUsedIds.size(),
                   more ? say(" and {} more given with --id", more) : std::string{},
                   target_.image ? tr(" and point into the game")
                                 : tr(" (where they point is unchecked: the file is not in the "
                                      "Data\\SFSE\\Plugins folder of a game)"));
        text += '\n';
        out << text;
        return kVersionlibOk;
    }

    if (missing_)
    {
        text = say("FAIL: {} is missing", file_);
    }
    else if (build_mismatch_ && problems_.size() == 1)
    {
        // The constructor's problem is the only one, so the file itself passed: the line says it
        // fits and puts the failure on the plugin's version.
        text = say("FAIL: {} fits {}, but Corbelwick does not run on that version", file_, game());
    }
    else
    {
        text = say("FAIL: {} does not fit {}", file_, game());
    }
    for (std::size_t index = 0; index < problems_.size(); ++index)
    {
        const auto& found = problems_[index];
        text += '\n' + say("  problem: {}", found.text);
        // A fix is held back while the next problem has the same one. With fixes A, A, B the
        // output is problem, problem, fix A, problem, fix B. The test for the last index comes
        // first, so the entry after it is not read.
        if (index + 1 == problems_.size() || problems_[index + 1].fix != found.fix)
        {
            text += '\n' + say("  fix: {}", found.fix);
        }
    }
    out << text << '\n';
    return kVersionlibCheckFailed;
}
} // namespace versionlib
