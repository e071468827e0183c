/*
 * Turns an address-library file into a listing and a CSV file into an address library. Both
 * commands parse their arguments first, then read the whole input, and write only once that has
 * succeeded. Errors leave through fail as exceptions, so a normal return means success.
 */
#include "commands/Commands.h"

#include "cli/CommandError.h"
#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/ParseNumber.h"
#include "cli/PrintableText.h"
#include "commands/Csv.h"
#include "files/WholeFiles.h"
#include "language/Translate.h"
#include "layers/Library.h"

#include "REL/LibraryEncoder.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

namespace versionlib
{
namespace db = REL::database;

int dump(std::span<const std::string_view> args, std::ostream& out)
{
    const auto parsed = parse_arguments("dump", args, option_set::none);
    expect_positional("dump", parsed, {"FILE"});
    const auto path = file_path(parsed.positional[0]);
    const auto lib = read_library(path, std::nullopt);
    // The last problem recorded is the one shown, which relies on a file that did not decode
    // having at least one.
    if (!lib.decoded)
    {
        fail("{}: {}", printable(path_text(path)), describe(lib.problems.back(), lib.header));
    }

    // The listing is built in memory and written in one go.
    std::string text;
    auto to = std::back_inserter(text);
    fmt::format_to(to, "format: {}\nversion: {}\nname: {}\npointer size: {}\nentries: {}\n",
                   lib.header.format, lib.header.version.text("."), printable(lib.header.name),
                   lib.header.pointer_size, lib.header.address_count);
    text += "id,offset\n";
    for (const auto& entry : lib.entries)
    {
        fmt::format_to(to, "{},{:#x}\n", entry.id, entry.offset);
    }
    out << text;
    return kVersionlibOk;
}

int pack(std::span<const std::string_view> args, std::ostream& out)
{
    const auto parsed = parse_arguments("pack", args, option_set::pack);
    const auto version = require_game_version("pack", parsed);
    // Stands only when the option is absent; a given value may be any 32-bit number, 0 included.
    std::uint32_t pointer_size = 8;
    if (parsed.pointer_size)
    {
        const auto size = parse_number<std::uint32_t>(*parsed.pointer_size);
        if (!size)
        {
            fail("pack: bad --pointer-size \"{}\": expected a decimal number from 0 to {}",
                 printable(*parsed.pointer_size), std::numeric_limits<std::uint32_t>::max());
        }
        pointer_size = *size;
    }
    expect_positional("pack", parsed, {"IN.csv", "OUT.bin"});
    const auto in_path = parsed.positional[0];
    const auto out_path = parsed.positional[1];

    // Reading and encoding come before write_file, so a bad CSV line fails the command with
    // OUT.bin untouched.
    const auto entries = read_csv(in_path);
    const auto bytes = db::encode_file(version, pointer_size, parsed.name.value_or(""), entries);
    write_file(out_path, bytes);
    // Entries and bytes are counted in separate calls, so each gets its own singular or plural.
    out << say_count(entries.size(), "{}: {} entry", "{}: {} entries", printable(out_path),
                     entries.size())
        << say_count(bytes.size(), ", {} byte", ", {} bytes", bytes.size()) << '\n';
    return kVersionlibOk;
}
} // namespace versionlib
