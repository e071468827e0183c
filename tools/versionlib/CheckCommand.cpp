// versionlib check: the game in a folder, or a file, and the verdict on its address library.

#include "CommandLine.h"
#include "Commands.h"
#include "ExecutableVersion.h"
#include "GameFolder.h"
#include "GameSearch.h"
#include "Library.h"
#include "PerSystemFiles.h"
#include "Verdict.h"
#include "WholeFiles.h"

#include <algorithm>
#include <cstdint>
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
        // A given version wins and the executable's own is not read, so a game whose version
        // cannot be read can still be checked. Its headers are still needed below.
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
    // Read even when the version was given: the verdict holds the library's offsets against the
    // image's size and its range of code.
    target.image = REL::read_image_layout(read_file(executable, kExecutableHeaderBytes));
    if (!target.image)
    {
        fail("check: {}: its headers are not those of a Windows program (a modified or damaged "
             "executable); verify the game's files in Steam or the Xbox app",
             shown);
    }
    // check_game_folder and check_file dereference this to build the library's path, so it has to
    // hold a store on return.
    target.platform = store_of(folder);
    return target;
}

// Turns the --id texts into numbers, each kept once in the order first given: 7, 3, 7 becomes 7,
// 3. The verdict counts and reports from this list, so a repeat would show up twice there.
std::vector<std::uint64_t> more_ids(const arguments& parsed)
{
    std::vector<std::uint64_t> ids;
    for (const auto text : parsed.ids)
    {
        // parse_number refuses signs, blanks and overflow, so both "+5" and 18446744073709551616
        // fail the command.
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

// The game in `folder` and the address library the plugin looks for there.
int check_game_folder(const fs::path& folder, std::string_view shown_folder,
                      const arguments& parsed, std::ostream& out)
{
    // The options are read before the folder is looked at, so a bad --game-version or --id is
    // reported ahead of a missing executable.
    auto game_version = game_version_option("check", parsed);
    auto ids = more_ids(parsed);
    if (!has_executable(folder))
    {
        fail("check: no Starfield.exe in {}: run versionlib check in the game's folder, or give "
             "that folder, as in versionlib check \"C:\\Games\\Starfield\"",
             printable(shown_folder));
    }
    auto target = describe_game(folder, game_version);
    // The verdict keeps its own target, so the ids have to be in place before it is built.
    target.more_ids = std::move(ids);
    const auto relative = library_path(target.game_version, *target.platform);
    const auto path = find_in_folder(folder, relative);

    verdict result(path_text(relative), target);
    // Whatever else is there, or a status that cannot be read, is for the read to tell.
    std::error_code ignored;
    const auto status = fs::status(path, ignored);
    if (status.type() == fs::file_type::not_found)
    {
        // The other store's file for the same version is looked for as well, so that the message
        // can tell a wrong download from none at all.
        result.no_file(
            fs::exists(find_in_folder(folder, library_path(target.game_version,
                                                           other_store(*target.platform))),
                       ignored));
    }
    else if (status.type() == fs::file_type::directory)
    {
        result.not_a_file();
    }
    else
    {
        result.library(read_library(path, target.game_version));
    }
    return result.write(out);
}

// The file `shown` names, and the game around it when there is one.
int check_file(std::string_view shown, const arguments& parsed, std::ostream& out)
{
    const auto game_version = game_version_option("check", parsed);
    auto ids = more_ids(parsed);
    const auto path = file_path(shown);
    const auto folder = game_folder_of(path);
    check_target target;
    if (folder)
    {
        // The game around the file gives the store and the image, and the version too unless
        // --game-version overrides it.
        target = describe_game(*folder, game_version);
    }
    else if (game_version)
    {
        // Outside a game only the version is known. Platform and image stay unset, so the verdict
        // names no store and leaves the offsets unchecked.
        target.game_version = *game_version;
    }
    else
    {
        fail("check: missing --game-version A.B.C.D (the file is not in the Data\\SFSE\\Plugins "
             "folder of a game)");
    }
    target.more_ids = std::move(ids);

    verdict result(printable(shown), target);
    // The path read depends on version and store, so a file of another name is one the plugin
    // passes over. That is noted as a problem, and the contents are judged all the same.
    if (folder && !same_name(path, library_path(target.game_version, *target.platform)))
    {
        result.not_read_by_plugin();
    }
    result.library(read_library(path, target.game_version));
    return result.write(out);
}
} // namespace

// The one optional argument picks the route: with none, check_games_found is handed the folder
// check to run; a folder is checked as a game; whatever else is taken for a library file.
int check(std::span<const std::string_view> args, std::ostream& out)
{
    const auto parsed = parse_arguments("check", args, option_set::check);
    if (parsed.positional.size() > 1)
    {
        fail("check: unexpected argument \"{}\" (try versionlib --help)",
             printable(parsed.positional[1]));
    }
    if (parsed.positional.empty())
    {
        return check_games_found(
            out, [&](const fs::path& folder)
            { return check_game_folder(folder, path_text(folder), parsed, out); });
    }
    const auto given = parsed.positional[0];
    std::error_code ignored;
    // When the status cannot be read this is false, so a path that does not exist goes on to
    // check_file.
    if (fs::is_directory(file_path(given), ignored))
    {
        return check_game_folder(file_path(given), given, parsed, out);
    }
    return check_file(given, parsed, out);
}
} // namespace versionlib
