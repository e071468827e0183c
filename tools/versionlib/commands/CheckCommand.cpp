// versionlib check: the game in a folder, or a file, and the verdict on its address library.

#include "cli/CommandError.h"
#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/ParseNumber.h"
#include "cli/PrintableText.h"
#include "commands/Commands.h"
#include "files/FileQueries.h"
#include "files/PerSystemFiles.h"
#include "files/WholeFiles.h"
#include "layers/ExecutableVersion.h"
#include "layers/GameLayers.h"
#include "layers/Library.h"
#include "layers/Verdict.h"
#include "mo2/Mo2Instance.h"
#include "report/Console.h"
#include "report/JsonReport.h"
#include "report/Report.h"
#include "report/TextWrap.h"
#include "search/GameFolder.h"
#include "search/GameSearch.h"
#include "search/PlayerDocuments.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// What a verdict needs to know of the game in `folder`: its version, unless `given`, its store
// and its image. What cannot be read fails the command.
check_target describe_game(const fs::path& folder, const std::optional<REL::Version>& given)
{
    const auto executable = executable_in(folder);
    const auto shown = printable(path_text(folder / kExecutableName));
    check_target target;
    if (given)
    {
        target.game_version = *given;
    }
    else
    {
        const auto version = read_executable_version(executable);
        if (!version)
        {
            fail("check: failed to read the version of {}: {} (a modified or damaged "
                 "executable); verify the game's files in Steam or the Xbox app",
                 shown, printable(version.error()));
        }
        target.game_version = *version;
    }
    target.image = REL::read_image_layout(read_file(executable, kExecutableHeaderBytes));
    if (!target.image)
    {
        fail("check: {}: its headers are not those of a Windows program (a modified or damaged "
             "executable); verify the game's files in Steam or the Xbox app",
             shown);
    }
    target.platform = store_of(folder);
    return target;
}

std::vector<std::uint64_t> more_ids(const arguments& parsed)
{
    std::vector<std::uint64_t> ids;
    for (const auto text : parsed.ids)
    {
        const auto id = parse_number<std::uint64_t>(text);
        if (!id)
        {
            fail("check: bad --id \"{}\": expected a decimal number from 0 to "
                 "18446744073709551615",
                 printable(text));
        }
        if (std::find(ids.begin(), ids.end(), *id) == ids.end())
        {
            ids.push_back(*id);
        }
    }
    return ids;
}

// A path as cmd hands it on when the player typed "C:\\Games\\Starfield\\": the last backslash
// escapes the closing quote, which stays in the argument. Where no such path is there, it is
// taken without the quote.
std::string_view as_meant(std::string_view given)
{
    std::error_code ignored;
    if (given.size() > 1 && given.ends_with('"') && !fs::exists(file_path(given), ignored))
    {
        given.remove_suffix(1);
    }
    return given;
}

// --mo2: an instance's folder, MO2's own for a portable one.
std::optional<fs::path> mo2_option(const arguments& parsed)
{
    if (!parsed.mo2)
    {
        return std::nullopt;
    }
    auto folder = file_path(as_meant(*parsed.mo2));
    if (!is_file(find_in_folder(folder, "ModOrganizer.ini")))
    {
        fail("check: --mo2 {}: there is no ModOrganizer.ini in that folder: give the folder of "
             "Mod Organizer 2's instance, or MO2's own folder for a portable one",
             printable(*parsed.mo2));
    }
    return folder;
}

check_options options_of(const arguments& parsed)
{
    check_options options{.game_version = game_version_option("check", parsed),
                          .ids = more_ids(parsed)};
    if (parsed.documents)
    {
        options.documents = file_path(as_meant(*parsed.documents));
        std::error_code ignored;
        if (!fs::is_directory(*options.documents, ignored))
        {
            fail("check: --documents {}: there is no such folder", printable(*parsed.documents));
        }
    }
    return options;
}

} // namespace

game_report check_game(const fs::path& folder, std::string_view shown_folder,
                       const check_options& options, mo2_start* mo2)
{
    if (!has_executable(folder))
    {
        fail("check: no Starfield.exe in {}: run versionlib check in the game's folder, or give "
             "that folder, as in versionlib check {}",
             printable(shown_folder), example_game_folder());
    }
    game_in_folder game{.folder = folder,
                        .shown = std::string(shown_folder),
                        .target = describe_game(folder, options.game_version),
                        .view = mo2 ? std::move(mo2->view) : data_view(folder)};
    game.target.more_ids = options.ids;
    documents_folders documents;
    if (options.documents)
    {
        documents.game = *options.documents;
    }
    else
    {
        documents = documents_for(folder);
    }

    game_report report{.folder = game.shown};
    const layer_inputs inputs{.game = game, .documents = documents, .mo2 = mo2};
    for (const auto& entry : kLayers)
    {
        if (entry.when == layer_when::always)
        {
            report.layers.push_back(named(entry.check(inputs), entry));
        }
    }
    if (mo2)
    {
        // The view's own layers are checked against the others, and stand where the list has them.
        auto in_view = inputs;
        in_view.seen = &report.layers;
        for (std::size_t index = 0; index < std::size(kLayers); ++index)
        {
            const auto& entry = kLayers[index];
            if (entry.when == layer_when::in_mo2_view)
            {
                auto found = named(entry.check(in_view), entry);
                report.layers.insert(report.layers.begin() + static_cast<std::ptrdiff_t>(index),
                                     std::move(found));
            }
        }
        report.mo2_instance = mo2->instance;
        report.mo2_profile = mo2->profile;
    }
    return report;
}

layer named(layer found, const layer_entry& entry)
{
    found.key = entry.key;
    found.title = tr(entry.title);
    return found;
}

namespace
{
// A file alone is reported as the address library's layer.
constexpr const layer_entry& kLibraryEntry = entry_of("address_library");

// The game in `folder` as each instance of Mod Organizer 2 in `found` that starts it does, a
// report each; the game alone when none does. gamePath names the game as a folder on disk: a
// link or another spelling of it is the same game.
std::vector<game_report> check_game_and_instances(const fs::path& folder, std::string_view shown,
                                                  const check_options& options,
                                                  const mo2_search& found)
{
    std::vector<game_report> reports;
    const auto identity = folder_identity(folder);
    for (const auto& instance : found.instances)
    {
        if (instance.game && folder_identity(*instance.game) == identity)
        {
            auto start = start_of(instance, folder);
            reports.push_back(check_game(folder, shown, options, &start));
        }
    }
    if (reports.empty())
    {
        reports.push_back(check_game(folder, shown, options));
    }
    return reports;
}

// The file `shown` names, and the game around it when there is one: a report of the file's kind,
// its one layer the file's.
game_report check_file(std::string_view shown, const check_options& options)
{
    const auto path = file_path(shown);
    const auto folder = game_folder_of(path);
    check_target target;
    if (folder)
    {
        target = describe_game(*folder, options.game_version);
    }
    else if (options.game_version)
    {
        target.game_version = *options.game_version;
    }
    else
    {
        std::error_code ignored;
        if (!fs::exists(path, ignored))
        {
            fail("check: {} does not exist: give the game's folder, or an address library "
                 "file",
                 printable(shown));
        }
        fail("check: missing --game-version A.B.C.D (the file is not in the {} folder of a game)",
             path_text(plugins_folder()));
    }
    target.more_ids = options.ids;

    verdict result(printable(shown), target);
    if (folder && !same_name(path, library_path(target.game_version, *target.platform)))
    {
        result.not_read_by_plugin();
    }
    result.library(read_library(path, target.game_version));
    return {.kind = report_kind::file,
            .folder = folder ? std::optional(path_text(*folder)) : std::nullopt,
            .layers = {named(result.as_layer(), kLibraryEntry)}};
}

// The report's text laid out for the player's screen.
void write_on_screen(const std::string& text, const report& found, std::ostream& out)
{
    const auto columns = screen_columns(std::getenv("COLUMNS"), console_columns());
    out << wrapped(text, columns, unbroken_texts(found));
}

// The report for the command line, written as text or JSON; its exit status.
int run_check(const arguments& parsed, std::ostream& out)
{
    const auto options = options_of(parsed);
    const auto mo2 = mo2_option(parsed);
    report found;
    // The text for the screen, laid out once it is whole; for a script the lines that say where
    // each game was found are left out of the JSON.
    std::ostringstream text;
    const auto on_screen = [&]
    {
        if (!parsed.json)
        {
            write_on_screen(text.str(), found, out);
        }
    };
    // Each game's reports into `found` and the text; their worst status.
    const auto take = [&](std::vector<game_report> games, const std::vector<std::string>& passed)
    {
        for (const auto& line : passed)
        {
            if (std::find(found.passed_over.begin(), found.passed_over.end(), line) ==
                found.passed_over.end())
            {
                found.passed_over.push_back(line);
                text << line << '\n';
            }
        }
        int worst = kVersionlibOk;
        for (std::size_t index = 0; index < games.size(); ++index)
        {
            if (!parsed.json)
            {
                if (index > 0)
                {
                    text << '\n';
                }
                write_text(games[index], text);
            }
            worst = std::max(worst, games[index].exit_status());
            found.games.push_back(std::move(games[index]));
        }
        return worst;
    };
    const auto finish = [&](int worst)
    {
        if (parsed.json)
        {
            write_json(found, out);
        }
        on_screen();
        return worst;
    };
    if (parsed.positional.empty() && mo2)
    {
        // The game the instance given starts.
        const auto instances = find_instances(mo2, {});
        const auto& instance = instances.instances.front();
        if (!instance.game || !has_executable(*instance.game))
        {
            fail("check: --mo2 {}: its gamePath, {}, holds no Starfield.exe",
                 printable(*parsed.mo2), printable(instance.settings.game_path.value_or("")));
        }
        return finish(take(
            check_game_and_instances(*instance.game, path_text(*instance.game), options, instances),
            {}));
    }
    if (parsed.positional.empty())
    {
        // The game around the current folder, or each one installed, a block each. The instances
        // are those of every game found, so that a copy an instance names is checked with it.
        std::optional<mo2_search> of_all;
        int worst = kVersionlibOk;
        try
        {
            worst = check_games_found(
                text,
                [&](const fs::path& folder)
                {
                    const auto instances =
                        of_all ? *of_all : find_instances(std::nullopt, {folder});
                    return take(
                        check_game_and_instances(folder, path_text(folder), options, instances),
                        instances.passed_over);
                },
                [&](const std::vector<fs::path>& games)
                {
                    // The copies of the game that instances start, each a game of its own.
                    std::vector<found_game> copies;
                    of_all = find_instances(std::nullopt, games);
                    for (const auto& instance : of_all->instances)
                    {
                        if (instance.game && has_executable(*instance.game))
                        {
                            copies.push_back(
                                {*instance.game,
                                 say("Starfield in {}, the game of Mod Organizer 2's instance {}",
                                     path_text(*instance.game), path_text(instance.folder))});
                        }
                    }
                    return copies;
                });
        }
        catch (const command_error&)
        {
            // Where it looked, before the one line on standard error that says none was found.
            on_screen();
            out.flush();
            throw;
        }
        return finish(worst);
    }

    const auto given = as_meant(parsed.positional[0]);
    std::error_code ignored;
    if (!fs::is_directory(file_path(given), ignored))
    {
        // A file alone: a report of the file's kind.
        take({check_file(given, options)}, {});
        return finish(found.exit_status());
    }
    const auto folder = file_path(given);
    const auto instances = find_instances(mo2, {folder});
    take(check_game_and_instances(folder, given, options, instances), instances.passed_over);
    return finish(found.exit_status());
}
} // namespace

int check(std::span<const std::string_view> args, std::ostream& out)
{
    const auto parsed = parse_arguments("check", args, option_set::check);
    try
    {
        if (parsed.positional.size() > 1)
        {
            fail("check: unexpected argument \"{}\" (try versionlib --help)",
                 printable(parsed.positional[1]));
        }
        return run_check(parsed, out);
    }
    catch (const command_error& error)
    {
        // A script that asked for JSON gets it whatever happened; the player the line on stderr.
        if (parsed.json)
        {
            write_json_error(error.message, out);
        }
        throw;
    }
}
} // namespace versionlib
