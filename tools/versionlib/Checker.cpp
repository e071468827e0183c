/*
 * Judges an address library against a game and words the result for the player. A caller builds a
 * verdict for its target, reports what it found, and calls write last, which prints the problems
 * gathered so far and returns the exit status. The file's bytes go through contents, which stops
 * at a fault that would spoil the later tests and otherwise hands the decoded entries to ids. The
 * outcome turns on one shared list of problems, each with its fix: empty means OK.
 */
#include "Checker.h"

#include "CommandLine.h"
#include "Files.h"
#include "Library.h"
#include "REL/ModuleSection.h"
#include "Versionlib.h"
#include "game/IDs.h"
#include "game/Version.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace
{
namespace db = REL::database;

constexpr auto kBuiltFor = game::kBuiltForVersion;
} // namespace

// The body reads target_, since the parameter has been moved from. A build mismatch is added here,
// before the caller can report anything, so it heads the printed list.
verdict::verdict(std::string file, check_target target)
    : file_(std::move(file)), target_(std::move(target))
{
    // SFSE loads no plugin built for another game version than the one it runs in.
    if (target_.game_version != kBuiltFor)
    {
        // Kept beside the problem's text so that write can tell a library that fits, under a
        // plugin build that does not, from a library that is wrong itself.
        build_mismatch_ = true;
        add(fmt::format("Corbelwick is built for Starfield {}: SFSE does not load it into "
                        "Starfield {}",
                        kBuiltFor.text("."), target_.game_version.text(".")),
            fmt::format("use a Corbelwick release built for Starfield {}",
                        target_.game_version.text(".")));
    }
}

std::string verdict::game() const
{
    return fmt::format("Starfield {}{}", target_.game_version.text("."),
                       target_.platform ? fmt::format(" ({})", store_name(*target_.platform))
                                        : std::string{});
}

// Ends a fix such as "install the one for". "Your store" stays in the text when the store is
// unknown, because the player still has to pick the file that matches it.
std::string verdict::in_store() const
{
    return fmt::format("{} and your store{}", target_.game_version.text("."),
                       target_.platform ? fmt::format(" ({})", store_name(*target_.platform))
                                        : std::string{});
}

// Order and wording both count: write prints a fix once for neighbouring problems whose fix texts
// are equal.
void verdict::add(std::string text, std::string fix)
{
    problems_.push_back({std::move(text), std::move(fix)});
}

void verdict::no_file(bool other_store_file)
{
    // Picks the "is missing" headline in write; the problem added below only explains it.
    missing_ = true;
    std::string beside;
    if (other_store_file && target_.platform)
    {
        const auto other = other_store(*target_.platform);
        beside = fmt::format("; there is {}, the file for {}",
                             path_text(library_path(target_.game_version, other).filename()),
                             other == store::steam ? "Steam" : "the Microsoft Store");
    }
    add(fmt::format("there is no address library for this game version and store in "
                    "Data\\SFSE\\Plugins{}",
                    beside),
        fmt::format("install the Address Library for SFSE plugins for {}", in_store()));
}

void verdict::not_a_file()
{
    add("something of that name exists but cannot be opened: a folder",
        "remove it and install the address library file again");
}

// Dereferences the platform, so the store has to be known. check_file calls this only after it has
// found and described the game's folder.
void verdict::not_read_by_plugin()
{
    add(fmt::format("Corbelwick does not read this file: in {} it reads {}", game(),
                    path_text(library_path(target_.game_version, *target_.platform))),
        fmt::format("install the Address Library for SFSE plugins for {}", in_store()));
}

// Works inwards: format, header, version, entry count, entries, pointer size, duplicates, and then
// the ids. Apart from a wrong version, each fault returns, because the tests after it would rest
// on data that the fault spoils and would add misleading problems.
void verdict::contents(std::span<const std::byte> bytes)
{
    const auto decoded = decode_library(bytes);
    const auto& header = decoded.lib.header;
    const auto broken_download = [&]
    {
        add(fmt::format("the file ends early ({}): a broken download", decoded.detail),
            "download and install the address library again");
    };
    // The text is appended with nothing between, so `what` brings its own punctuation, ": " or "
    // (".
    const auto damaged = [&](std::string what)
    {
        add("the address library file is damaged" + what, "install the address library again");
    };

    if (decoded.fault == library_fault::unsupported_format)
    {
        add(fmt::format("the file is not an address library of the format Corbelwick reads: its "
                        "format is {}, Corbelwick reads {}",
                        header.format, db::kFormat),
            "replace it with the current Address Library for SFSE plugins");
        return;
    }
    if (decoded.fault == library_fault::header_ends_early)
    {
        broken_download();
        return;
    }
    // No return here: a library for another version is read on, so that its damage or missing ids
    // are listed too.
    if (header.version != target_.game_version)
    {
        add(fmt::format("the address library is for another game version: {}",
                        header.version.text(".")),
            fmt::format("install the one for {}", in_store()));
    }
    // Without this stop, an empty library would reach ids and give a separate problem for each id
    // the plugin uses.
    if (header.address_count == 0)
    {
        damaged(": its header says it has no entries");
        return;
    }
    if (decoded.fault == library_fault::entries_end_early)
    {
        broken_download();
        return;
    }
    if (decoded.fault == library_fault::unhandled_type)
    {
        damaged(fmt::format(" ({})", decoded.detail));
        return;
    }
    // The plugin reads offsets scaled by a pointer size of 8, the game's, and by no other; a
    // size of 0, which cannot be decoded, included.
    if (header.pointer_size != game::kPointerSize)
    {
        // An unexpected pointer size alone is no problem. With a size of 4 and no entry scaled by
        // it, the offsets come out the same and the checks go on.
        if (const auto scaled = first_scaled_entry(bytes, header))
        {
            damaged(fmt::format(": it scales its offsets by a pointer size of {} (byte {}: entry "
                                "{} of {})",
                                header.pointer_size, scaled->byte, scaled->number,
                                header.address_count));
            return;
        }
    }
    // With two entries for one id it is not settled which offset a lookup gives, so the ids are
    // not examined.
    if (const auto* twice = db::find_duplicate(decoded.lib.entries))
    {
        damaged(fmt::format(": it has more than one entry for id {}", twice->id));
        return;
    }
    ids(decoded.lib.entries);
}

// Looks up the ids the plugin uses, then those given with --id. Neither loop stops at a problem,
// so one run names each id at fault.
void verdict::ids(const std::vector<db::entry_t>& entries)
{
    // One text for all the problems below, which lets write put a single fix under the whole run
    // of them.
    const auto install = fmt::format("install the address library for {}", in_store());
    for (const auto& used : game::kUsedIds)
    {
        const auto* entry = db::find_entry(entries, used.id);
        if (!entry)
        {
            add(fmt::format("the address library lacks {} (id {}), an entry Corbelwick needs: it "
                            "is for another game version or incomplete",
                            used.name, used.id),
                install);
            continue;
        }
        // Without an image, being present is all that can be tested of an id.
        if (!target_.image)
        {
            continue;
        }
        const auto& image = *target_.image;
        // A variable may lie anywhere in the image, so the range starts at 0. The size goes into
        // the test with the offset, because the start alone could lie inside while the end does
        // not.
        if (used.kind == game::id_kind::variable &&
            !REL::range_holds(0, image.size, entry->offset, used.size))
        {
            add(fmt::format("{} (id {}) at offset {:#x} is outside the game image: the address "
                            "library does not fit this game",
                            used.name, used.id, entry->offset),
                install);
        }
        // A function is held to the narrower range of the code: an offset inside the image but in
        // its data is still wrong.
        if (used.kind == game::id_kind::function &&
            !REL::range_holds(image.code.start, image.code.size, entry->offset, used.size))
        {
            add(fmt::format("{} (id {}) at offset {:#x} is outside the game's code: the address "
                            "library does not fit this game, or it is damaged",
                            used.name, used.id, entry->offset),
                install);
        }
    }
    // Nothing is known of the kind or size of these ids, so only their presence is tested.
    for (const auto id : target_.more_ids)
    {
        if (!db::find_entry(entries, id))
        {
            add(fmt::format("the address library lacks id {}, given with --id: it is for another "
                            "game version or incomplete",
                            id),
                install);
        }
    }
}

int verdict::write(std::ostream& out) const
{
    std::string text;
    auto to = std::back_inserter(text);
    if (problems_.empty())
    {
        // Ids the plugin uses are already in the total, so they are left out here: with 5 and 9
        // given and 5 in use, `more` is 1.
        const auto more =
            std::count_if(target_.more_ids.begin(), target_.more_ids.end(),
                          [](std::uint64_t id)
                          {
                              return std::none_of(game::kUsedIds.begin(), game::kUsedIds.end(),
                                                  [id](const auto& used) { return used.id == id; });
                          });
        fmt::format_to(to, "OK: {} fits {}; all {} ids that Corbelwick uses{} are present{}\n",
                       file_, game(), game::kUsedIds.size(),
                       more ? fmt::format(" and {} more given with --id", more) : std::string{},
                       target_.image ? " and point into the game"
                                     : " (where they point is unchecked: the file is not in the "
                                       "Data\\SFSE\\Plugins folder of a game)");
        out << text;
        return kVersionlibOk;
    }

    // Tested first, since a build mismatch may stand beside a missing file, and nothing can be
    // said of the fit of a file that is not there.
    if (missing_)
    {
        fmt::format_to(to, "FAIL: {} is missing\n", file_);
    }
    else if (build_mismatch_ && problems_.size() == 1)
    {
        // The constructor added the mismatch, so a count of 1 means it is the only problem and the
        // library passed its own tests. A second problem leads to the headline below.
        fmt::format_to(to, "FAIL: {} fits {}, but Corbelwick does not run on that version\n", file_,
                       game());
    }
    else
    {
        fmt::format_to(to, "FAIL: {} does not fit {}\n", file_, game());
    }
    for (std::size_t index = 0; index < problems_.size(); ++index)
    {
        const auto& found = problems_[index];
        fmt::format_to(to, "  problem: {}\n", found.text);
        // A fix waits while the next problem shares it: fixes A, A, B print as problem, problem,
        // fix A, problem, fix B.
        if (index + 1 == problems_.size() || problems_[index + 1].fix != found.fix)
        {
            fmt::format_to(to, "  fix: {}\n", found.fix);
        }
    }
    out << text;
    return kVersionlibCheckFailed;
}
