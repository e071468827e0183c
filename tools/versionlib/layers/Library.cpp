/*
 * Runs an address-library file through the checker of REL::database and puts the problems that
 * stop a read into words. read_library hands the checker a way to read the file from its first
 * byte and fails the command on a stream error, so that an unreadable disk is not taken for a bad
 * file. describe needs the problem together with the header read from the same file, whose address
 * count it quotes.
 */
#include "layers/Library.h"

#include "cli/CommandError.h"
#include "cli/ErrorText.h"
#include "cli/PrintableText.h"
#include "files/PerSystemFiles.h"
#include "files/UniqueFile.h"
#include "files/WholeFiles.h"
#include "language/Translate.h"

#include "game/IDs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace versionlib
{
namespace
{
namespace db = REL::database;

// The three parts of an entry share one word. With no default in the switch, a compiler can warn
// when a new field is not handled.
std::string_view field_name(db::file_field field)
{
    switch (field)
    {
    case db::file_field::format:
        return tr("format");
    case db::file_field::version:
        return tr("game version");
    case db::file_field::name_length:
        return tr("name length");
    case db::file_field::name:
        return tr("name");
    case db::file_field::pointer_size:
        return tr("pointer size");
    case db::file_field::address_count:
        return tr("address count");
    case db::file_field::entry_type:
    case db::file_field::entry_id:
    case db::file_field::entry_offset:
        break;
    }
    return tr("entry");
}
} // namespace

db::file_check read_library(const std::filesystem::path& path,
                            const std::optional<REL::Version>& game)
{
    const auto file = open_regular_file(path);
    std::error_code unknown;
    // The overload with an error code does not throw; a size that cannot be had is passed on as
    // nullopt and does not fail the command.
    const auto size = std::filesystem::file_size(path, unknown);
    // The game's version and its pointers' size, which its library's offsets scale by.
    const auto expected =
        game ? std::optional(db::expected_game{*game, game::kPointerSize}) : std::nullopt;
    // Each call rewinds the file and gives a new reader, so the checker can start over. The reader
    // holds `file` by reference and must not be used after this function returns.
    const auto from_start = [&]
    {
        std::rewind(file.get());
        return [&](std::span<std::byte> bytes)
        {
            return std::fread(bytes.data(), 1, bytes.size(), file.get());
        };
    };
    auto checked =
        db::check_file(from_start, unknown ? std::nullopt : std::optional(size), expected);
    // fread returns a short count both at the end of the file and on an error, and only ferror
    // tells them apart.
    if (std::ferror(file.get()))
    {
        fail("{}: cannot read: {}", printable(path_text(path)), error_text(errno));
    }
    return checked;
}

// What `found.value` means depends on the kind: a format number, a count of entries or a pointer
// size.
std::string describe(const db::problem& found, const db::header_t& header)
{
    const auto count = header.address_count;
    switch (found.kind)
    {
    case db::problem_kind::unsupported_format:
        return say("byte 0: format {} is not supported; only format {} is", found.value,
                   db::kFormat);
    case db::problem_kind::header_ends_early:
        return say("byte {}: file ends inside the header ({})", found.byte,
                   field_name(found.field));
    case db::problem_kind::table_too_large:
        // The value is passed twice, first to choose between singular and plural, then to fill the
        // placeholder.
        return say_count(found.value, "the header counts {} entry, more than memory can be had for",
                         "the header counts {} entries, more than memory can be had for",
                         found.value);
    case db::problem_kind::entries_end_early:
        // A file that ends where an entry's type byte was due stopped between two entries; with
        // another field, it stopped within one.
        return found.field == db::file_field::entry_type
                   ? say("byte {}: file ends before entry {} of {}", found.byte, found.entry, count)
                   : say("byte {}: file ends inside entry {} of {}", found.byte, found.entry,
                         count);
    case db::problem_kind::unhandled_type:
        // The low four bits are the identifier code: type 0x9c is shown with code 12.
        return say("byte {}: entry {} of {} has unhandled type 0x{:02x} (identifier code {})",
                   found.byte, found.entry, count, found.type, found.type & 0x0F);
    case db::problem_kind::pointer_size:
        // Without an entry number there is no entry to point at, so the general sentence below is
        // used.
        if (found.entry == 0)
        {
            break;
        }
        return say("byte {}: entry {} of {} has a scaled offset (type 0x{:02x}) but the pointer "
                   "size is {}",
                   found.byte, found.entry, count, found.type, found.value);
    // These kinds have no wording of their own here and get the general sentence.
    case db::problem_kind::version_mismatch:
    case db::problem_kind::no_entries:
    case db::problem_kind::published_table_short:
    case db::problem_kind::duplicate_id:
    case db::problem_kind::missing_id:
    case db::problem_kind::misplaced:
        break;
    }
    return std::string(tr("the file cannot be read"));
}
} // namespace versionlib
