/*
 * Checks one address library file against the game version and ids given on the command line. The
 * arguments are parsed and validated before the file is read, and a bad one ends the command at
 * once. What the file itself gets wrong is gathered in a list instead, then written to the error
 * stream in one go, and that list decides the exit status.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "Files.h"
#include "Library.h"
#include "Versionlib.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace db = REL::database;

int check(std::span<const std::string_view> args, std::ostream&, std::ostream& err)
{
    const auto parsed = parse_arguments("check", args, option_set::check);
    const auto wanted = require_game_version("check", parsed);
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
        // A repeated --id is kept once, so a missing id gives one problem line and not two.
        if (std::find(ids.begin(), ids.end(), *id) == ids.end())
        {
            ids.push_back(*id);
        }
    }
    expect_positional("check", parsed, {"FILE"});
    const auto path = parsed.positional[0];
    const auto where = printable(path);
    const auto lib = read_library(file_path(path), true);

    std::vector<std::string> problems;
    if (lib.header.format != db::kFormat)
    {
        // Nothing after the format can be read in a format other than this one.
        problems.push_back(
            fmt::format("{}: format is {}, expected {}", where, lib.header.format, db::kFormat));
    }
    else
    {
        // A wrong version does not stop the id lookups below, so one run can report both.
        if (lib.header.version != wanted)
        {
            problems.push_back(fmt::format("{}: game version is {}, expected {}", where,
                                           lib.header.version.text("."), wanted.text(".")));
        }
        for (const auto id : ids)
        {
            if (!db::find_entry(lib.entries, id))
            {
                problems.push_back(fmt::format("{}: id {} is missing", where, id));
            }
        }
    }
    // With no problems this stays empty, and success shows only in the exit status.
    std::string text;
    for (const auto& problem : problems)
    {
        text += fmt::format("versionlib: {}\n", problem);
    }
    err << text;
    return problems.empty() ? kVersionlibOk : kVersionlibCheckFailed;
}
