#include "Versionlib.h"

#include "FileSystem.h"
#include "REL/AddressLibrary.h"
#include "REL/Version.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
namespace db = REL::database;

constexpr std::string_view kUsage =
    R"(usage: versionlib dump FILE
       versionlib pack --game-version A.B.C.D [--pointer-size N] [--name TEXT] IN.csv OUT.bin
       versionlib check FILE --game-version A.B.C.D [--id N ...]
       versionlib --help

  dump   prints FILE's header, then "id,offset" and one line per entry in id order
         (id in decimal, offset in 0x-hexadecimal)
  pack   writes OUT.bin from the "id,offset" lines of IN.csv: decimal ids, offsets in decimal
         or 0x-hexadecimal, an "id,offset" header line allowed first, each id at most once;
         the pointer size defaults to 8 and the name to empty
  check  tests that FILE has format 2, the game version A.B.C.D and every id given; --id
         takes one or more decimal ids and may be repeated

  A.B.C.D is four decimal parts from 0 to 65535. Options also take the form --option=VALUE.

exit status: 0 done
             1 check found problems (one line each on stderr)
             2 bad arguments, a file that cannot be read or written or is malformed, or
               standard output that cannot be written (one line on stderr)
)";

// Ends the command with one line on stderr; the text is already free of line breaks.
struct command_error
{
    std::string message;
};

template <class... Args>
[[noreturn]] void fail(fmt::format_string<Args...> format, Args&&... args)
{
    throw command_error{fmt::format(format, std::forward<Args>(args)...)};
}

// `text` fit for a one-line message: control bytes escaped, long texts cut, never inside a
// UTF-8 sequence.
std::string printable(std::string_view text)
{
    constexpr std::size_t kLimit = 80;
    auto cut = std::min(text.size(), kLimit);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    {
        --cut;
    }
    std::string out;
    for (const char c : text.substr(0, cut))
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
        {
            fmt::format_to(std::back_inserter(out), "\\x{:02x}", byte);
        }
        else
        {
            out += c;
        }
    }
    if (cut < text.size())
    {
        out += "...";
    }
    return out;
}

// The whole of `text` as a number in `base`: no sign, no blanks, no overflow.
template <class T>
std::optional<T> parse_number(std::string_view text, int base = 10)
{
    T value{};
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || at != end)
    {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> parse_offset(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
    {
        return parse_number<std::uint64_t>(text.substr(2), 16);
    }
    return parse_number<std::uint64_t>(text);
}

std::optional<REL::Version> parse_game_version(std::string_view text)
{
    std::uint16_t parts[4];
    for (std::size_t index = 0; index < 4; ++index)
    {
        const auto dot = text.find('.');
        if ((dot == std::string_view::npos) != (index == 3))
        {
            return std::nullopt;
        }
        const auto part = parse_number<std::uint16_t>(text.substr(0, dot));
        if (!part)
        {
            return std::nullopt;
        }
        parts[index] = *part;
        text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    }
    return REL::Version(parts[0], parts[1], parts[2], parts[3]);
}

// ---- arguments ----

struct arguments
{
    std::vector<std::string_view> positional;
    std::optional<std::string_view> game_version;
    std::optional<std::string_view> pointer_size;
    std::optional<std::string_view> name;
    std::vector<std::string_view> ids;
};

enum class option_set
{
    none,
    pack,
    check,
};

bool is_decimal(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

arguments parse_arguments(std::string_view command, std::span<const std::string_view> args,
                          option_set allowed)
{
    arguments parsed;
    bool options_done = false;
    for (std::size_t index = 0; index < args.size(); ++index)
    {
        const auto arg = args[index];
        if (options_done || arg == "-" || !arg.starts_with("-"))
        {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            options_done = true;
            continue;
        }

        const auto equals = arg.find('=');
        const auto key = arg.substr(0, equals);
        std::optional<std::string_view>* single = nullptr;
        bool is_id = false;
        if (key == "--game-version" && allowed != option_set::none)
        {
            single = &parsed.game_version;
        }
        else if (key == "--pointer-size" && allowed == option_set::pack)
        {
            single = &parsed.pointer_size;
        }
        else if (key == "--name" && allowed == option_set::pack)
        {
            single = &parsed.name;
        }
        else if (key == "--id" && allowed == option_set::check)
        {
            is_id = true;
        }
        else
        {
            fail("{}: unknown option \"{}\" (try versionlib --help)", command, printable(key));
        }

        std::string_view value;
        if (equals != std::string_view::npos)
        {
            value = arg.substr(equals + 1);
        }
        else if (index + 1 < args.size())
        {
            value = args[++index];
        }
        else
        {
            fail("{}: {} needs a value", command, key);
        }

        if (is_id)
        {
            parsed.ids.push_back(value);
            // "--id 1 2 3": the numbers that follow belong to it.
            while (index + 1 < args.size() && is_decimal(args[index + 1]))
            {
                parsed.ids.push_back(args[++index]);
            }
        }
        else if (*single)
        {
            fail("{}: {} given twice", command, key);
        }
        else
        {
            *single = value;
        }
    }
    return parsed;
}

void expect_positional(std::string_view command, const arguments& parsed,
                       std::initializer_list<std::string_view> names)
{
    if (parsed.positional.size() < names.size())
    {
        fail("{}: missing {} (try versionlib --help)", command,
             names.begin()[parsed.positional.size()]);
    }
    if (parsed.positional.size() > names.size())
    {
        fail("{}: unexpected argument \"{}\" (try versionlib --help)", command,
             printable(parsed.positional[names.size()]));
    }
}

REL::Version require_game_version(std::string_view command, const arguments& parsed)
{
    if (!parsed.game_version)
    {
        fail("{}: missing --game-version A.B.C.D", command);
    }
    const auto version = parse_game_version(*parsed.game_version);
    if (!version)
    {
        fail("{}: bad --game-version \"{}\": expected four decimal parts from 0 to 65535, "
             "such as 1.10.32.0",
             command, printable(*parsed.game_version));
    }
    return *version;
}

// ---- files ----

// Paths are UTF-8 text, as every text here; on Windows the path holds them in UTF-16.
std::filesystem::path file_path(std::string_view path)
{
    return std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size());
}

std::vector<std::byte> read_file(std::string_view path)
{
    std::FILE* file = open_file(file_path(path), false);
    if (!file)
    {
        fail("{}: cannot open: {}", printable(path), std::strerror(errno));
    }
    std::vector<std::byte> bytes;
    std::byte chunk[1 << 16];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) != 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed)
    {
        fail("{}: cannot read: {}", printable(path), std::strerror(error));
    }
    return bytes;
}

std::string_view kind_name(file_kind kind)
{
    switch (kind)
    {
    case file_kind::directory:
        return "directory";
    case file_kind::symbolic_link:
        return "symbolic link";
    case file_kind::device:
        return "device";
    case file_kind::pipe:
        return "pipe";
    default:
        return "special file";
    }
}

// Writes beside `path` and renames over it, so that `path` is either left alone or complete.
// The rename would put the file in the place of whatever is there, a symbolic link rather than
// its target or a device included, so only a regular file is replaced.
void write_file(std::string_view path, std::span<const std::byte> bytes)
{
    const auto target = file_path(path);
    std::error_code unknown;
    const auto kind = kind_of(target, unknown);
    if (unknown)
    {
        fail("{}: cannot write: {}", printable(path), unknown.message());
    }
    if (kind != file_kind::absent && kind != file_kind::regular)
    {
        fail("{}: cannot write: it is a {}, not a regular file", printable(path), kind_name(kind));
    }

    std::random_device random;
    auto temporary = target;
    temporary += fmt::format(".versionlib-{:08x}.tmp", random());

    std::FILE* file = open_file(temporary, true);
    if (!file)
    {
        fail("{}: cannot write: {}", printable(path), std::strerror(errno));
    }
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    std::error_code ignored;
    if (!written || !closed)
    {
        std::filesystem::remove(temporary, ignored);
        fail("{}: cannot write: {}", printable(path), std::strerror(error));
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed)
    {
        std::filesystem::remove(temporary, ignored);
        fail("{}: cannot write: {}", printable(path), renamed.message());
    }
}

// ---- the address-library file ----

struct library
{
    db::header_t header;
    std::vector<db::entry_t> entries; // sorted by id
};

std::string_view field_name(db::file_field field)
{
    switch (field)
    {
    case db::file_field::format:
        return "format";
    case db::file_field::version:
        return "game version";
    case db::file_field::name_length:
        return "name length";
    case db::file_field::name:
        return "name";
    case db::file_field::pointer_size:
        return "pointer size";
    case db::file_field::address_count:
        return "address count";
    case db::file_field::entry_type:
    case db::file_field::entry_id:
    case db::file_field::entry_offset:
        break;
    }
    return "entry";
}

// The file at `path`, decoded and sorted. A format other than kFormat is an error unless
// `any_format`; then the result holds the header's format alone.
library read_library(std::string_view path, bool any_format)
{
    const auto bytes = read_file(path);
    const auto where = printable(path);
    library lib;
    const auto header = db::read_header(bytes, lib.header);
    switch (header.status)
    {
    case db::read_status::ok:
        break;
    case db::read_status::unsupported_format:
        if (any_format)
        {
            return lib;
        }
        fail("{}: byte 0: format {} is not supported; only format {} is", where, lib.header.format,
             db::kFormat);
    default:
        fail("{}: byte {}: file ends inside the header ({})", where, bytes.size(),
             field_name(header.field));
    }

    // Each entry takes at least one byte, so the table never needs more slots than there are
    // bytes left, whatever the header claims.
    const auto entry_bytes = std::span(bytes).subspan(header.position);
    lib.entries.resize(std::min<std::size_t>(lib.header.address_count, entry_bytes.size()));
    const auto decoded = db::unpack_entries(entry_bytes, lib.header, lib.entries);
    const auto at = header.position + decoded.position;
    const auto number = decoded.entries + 1;
    const auto count = lib.header.address_count;
    if (decoded.ok() && lib.entries.size() < count)
    {
        fail("{}: byte {}: file ends before entry {} of {}", where, at, number, count);
    }
    switch (decoded.status)
    {
    case db::read_status::ok:
        break;
    case db::read_status::ends_early:
        if (decoded.field == db::file_field::entry_type)
        {
            fail("{}: byte {}: file ends before entry {} of {}", where, at, number, count);
        }
        fail("{}: byte {}: file ends inside entry {} of {}", where, bytes.size(), number, count);
    case db::read_status::unhandled_type:
    {
        const auto type = std::to_integer<unsigned>(bytes[at]);
        fail("{}: byte {}: entry {} of {} has unhandled type 0x{:02x} (identifier code {})", where,
             at, number, count, type, type & 0x0F);
    }
    case db::read_status::zero_pointer_size:
        fail("{}: byte {}: entry {} of {} has a scaled offset (type 0x{:02x}) but the pointer "
             "size is 0",
             where, at, number, count, std::to_integer<unsigned>(bytes[at]));
    case db::read_status::unsupported_format:
        fail("{}: internal error: entries of an unsupported format", where);
    }
    if (!decoded.in_order)
    {
        db::sort_entries(lib.entries);
    }
    return lib;
}

// ---- commands ----

int dump(std::span<const std::string_view> args, std::ostream& out)
{
    const auto parsed = parse_arguments("dump", args, option_set::none);
    expect_positional("dump", parsed, {"FILE"});
    const auto lib = read_library(parsed.positional[0], false);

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

struct csv_row
{
    db::entry_t entry;
    std::size_t line;
};

std::vector<db::entry_t> read_csv(std::string_view path)
{
    const auto bytes = read_file(path);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    std::vector<std::string_view> lines;
    while (!text.empty())
    {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
        {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    // Blank lines may close the file, as editors leave them.
    while (!lines.empty() && lines.back().empty())
    {
        lines.pop_back();
    }

    std::vector<csv_row> rows;
    for (std::size_t index = 0; index < lines.size(); ++index)
    {
        const auto line = lines[index];
        const auto number = index + 1;
        if (index == 0 && line == "id,offset")
        {
            continue;
        }
        const auto comma = line.find(',');
        const char* problem = nullptr;
        std::optional<std::uint64_t> id;
        std::optional<std::uint64_t> offset;
        if (line.empty())
        {
            problem = "blank line";
        }
        else if (comma == std::string_view::npos || line.find(',', comma + 1) != line.npos)
        {
            problem = "expected id,offset";
        }
        else if (!(id = parse_number<std::uint64_t>(line.substr(0, comma))))
        {
            problem = "the id is not a decimal number from 0 to 18446744073709551615";
        }
        else if (!(offset = parse_offset(line.substr(comma + 1))))
        {
            problem = "the offset is not a decimal or 0x-hexadecimal number of at most 64 bits";
        }
        if (problem)
        {
            fail("{}:{}: bad line \"{}\": {}", printable(path), number, printable(line), problem);
        }
        rows.push_back({{*id, *offset}, number});
    }
    if (rows.size() > std::numeric_limits<std::uint32_t>::max())
    {
        fail("{}: {} entries are more than a file can count", printable(path), rows.size());
    }

    // A repeated id would make lookups ambiguous, so it is an input error.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const csv_row& left, const csv_row& right)
                     { return left.entry.id < right.entry.id; });
    const auto repeat = std::adjacent_find(rows.begin(), rows.end(),
                                           [](const csv_row& left, const csv_row& right)
                                           { return left.entry.id == right.entry.id; });
    if (repeat != rows.end())
    {
        fail("{}:{}: id {} is already on line {}", printable(path), std::next(repeat)->line,
             repeat->entry.id, repeat->line);
    }
    std::vector<db::entry_t> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows)
    {
        entries.push_back(row.entry);
    }
    return entries;
}

int pack(std::span<const std::string_view> args, std::ostream& out)
{
    const auto parsed = parse_arguments("pack", args, option_set::pack);
    const auto version = require_game_version("pack", parsed);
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

    const auto entries = read_csv(in_path);
    const auto bytes = db::encode_file(version, pointer_size, parsed.name.value_or(""), entries);
    write_file(out_path, bytes);
    out << fmt::format("{}: {} entries, {} bytes\n", printable(out_path), entries.size(),
                       bytes.size());
    return kVersionlibOk;
}

int check(std::span<const std::string_view> args, std::ostream& err)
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
        if (std::find(ids.begin(), ids.end(), *id) == ids.end())
        {
            ids.push_back(*id);
        }
    }
    expect_positional("check", parsed, {"FILE"});
    const auto path = parsed.positional[0];
    const auto where = printable(path);
    const auto lib = read_library(path, true);

    std::vector<std::string> problems;
    if (lib.header.format != db::kFormat)
    {
        // Nothing after the format can be read in a format other than this one.
        problems.push_back(
            fmt::format("{}: format is {}, expected {}", where, lib.header.format, db::kFormat));
    }
    else
    {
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
    std::string text;
    for (const auto& problem : problems)
    {
        text += fmt::format("versionlib: {}\n", problem);
    }
    err << text;
    return problems.empty() ? kVersionlibOk : kVersionlibCheckFailed;
}

int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
    {
        fail("missing command (try versionlib --help)");
    }
    const auto command = args[0];
    if (command == "--help" || command == "-h" || command == "help")
    {
        out << kUsage;
        return kVersionlibOk;
    }
    const auto rest = args.subspan(1);
    if (command == "dump")
    {
        return dump(rest, out);
    }
    if (command == "pack")
    {
        return pack(rest, out);
    }
    if (command == "check")
    {
        return check(rest, err);
    }
    fail("unknown command \"{}\" (try versionlib --help)", printable(command));
}
} // namespace

int run_versionlib(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    std::string message;
    try
    {
        const int status = run(args, out, err);
        // A stream that failed once stays failed, so this sees every write, the flush included.
        if (!out.flush())
        {
            fail("cannot write standard output");
        }
        return status;
    }
    catch (const command_error& error)
    {
        message = error.message;
    }
    catch (const std::bad_alloc&)
    {
        message = "out of memory";
    }
    catch (const std::exception& error)
    {
        message = fmt::format("internal error: {}", printable(error.what()));
    }
    catch (...)
    {
        message = "internal error";
    }
    err << "versionlib: " << message << '\n';
    return kVersionlibBadInput;
}
