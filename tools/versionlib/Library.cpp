/*
 * Decodes an address-library file into a header and a table of entries in id order, or into a
 * fault with a message that says where reading stopped. decode_library reads the header first,
 * because it tells where the entries start and how many to expect, then turns the status of the
 * unpacking into a fault. read_library does this for a path and ends the command on a fault.
 * first_scaled_entry runs the same unpacking again, but for the place where it stops rather than
 * for the entries.
 */
#include "Library.h"

#include "CommandLine.h"
#include "Files.h"

#include <algorithm>

namespace
{
namespace db = REL::database;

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
    // The three entry fields share this name, and the return after the switch also covers a value
    // outside the enumeration.
    return "entry";
}

template <class... Args>
decoded_library faulty(decoded_library&& decoded, library_fault fault,
                       fmt::format_string<Args...> format, Args&&... args)
{
    // Only the fault and its message are set; whatever was decoded into lib before the failure
    // goes back to the caller with them.
    decoded.fault = fault;
    decoded.detail = fmt::format(format, std::forward<Args>(args)...);
    return std::move(decoded);
}
} // namespace

decoded_library decode_library(std::span<const std::byte> bytes)
{
    decoded_library decoded;
    auto& lib = decoded.lib;
    const auto header = db::read_header(bytes, lib.header);
    switch (header.status)
    {
    case db::read_status::ok:
        break;
    case db::read_status::unsupported_format:
        return faulty(std::move(decoded), library_fault::unsupported_format,
                      "byte 0: format {} is not supported; only format {} is", lib.header.format,
                      db::kFormat);
    default:
        return faulty(std::move(decoded), library_fault::header_ends_early,
                      "byte {}: file ends inside the header ({})", bytes.size(),
                      field_name(header.field));
    }

    // Each entry takes at least one byte, so the table never needs more slots than there are
    // bytes left, whatever the header claims.
    const auto entry_bytes = bytes.subspan(header.position);
    // A header that claims 1000 entries with 10 bytes left gets 10 slots, so a false count can't
    // force a huge allocation.
    lib.entries.resize(std::min<std::size_t>(lib.header.address_count, entry_bytes.size()));
    const auto unpacked = db::unpack_entries(entry_bytes, lib.header, lib.entries);
    // The unpacker counts positions from the first entry byte; adding the header's length gives a
    // position in the file.
    const auto at = header.position + unpacked.position;
    // unpacked.entries counts the finished entries, so the one that failed, numbered from 1, is
    // the next.
    const auto number = unpacked.entries + 1;
    const auto count = lib.header.address_count;
    // The unpacker saw only the shortened table, so filling it counts as success there. With a
    // count of 5 and three one-byte entries left, three decode and the message names entry 4 of 5.
    if (unpacked.ok() && lib.entries.size() < count)
    {
        return faulty(std::move(decoded), library_fault::entries_end_early,
                      "byte {}: file ends before entry {} of {}", at, number, count);
    }
    switch (unpacked.status)
    {
    case db::read_status::ok:
        break;
    case db::read_status::ends_early:
        // Running out at the type byte means the file ends between two entries; at a later field,
        // it ends inside one that has begun.
        if (unpacked.field == db::file_field::entry_type)
        {
            return faulty(std::move(decoded), library_fault::entries_end_early,
                          "byte {}: file ends before entry {} of {}", at, number, count);
        }
        return faulty(std::move(decoded), library_fault::entries_end_early,
                      "byte {}: file ends inside entry {} of {}", bytes.size(), number, count);
    case db::read_status::unhandled_type:
    {
        const auto type = std::to_integer<unsigned>(bytes[at]);
        return faulty(std::move(decoded), library_fault::unhandled_type,
                      "byte {}: entry {} of {} has unhandled type 0x{:02x} (identifier code {})",
                      at, number, count, type, type & 0x0F);
    }
    case db::read_status::zero_pointer_size:
        return faulty(std::move(decoded), library_fault::zero_pointer_size,
                      "byte {}: entry {} of {} has a scaled offset (type 0x{:02x}) but the "
                      "pointer size is 0",
                      at, number, count, std::to_integer<unsigned>(bytes[at]));
    case db::read_status::unsupported_format:
        // The header switch has already returned for an unsupported format, so reaching this is an
        // error in the program, not in the file.
        fail("internal error: entries of an unsupported format");
    }
    if (!unpacked.in_order)
    {
        // Callers are promised id order, and the sort is skipped when the file already had it.
        db::sort_entries(lib.entries);
    }
    return decoded;
}

std::optional<entry_place> first_scaled_entry(std::span<const std::byte> bytes,
                                              const db::header_t& header)
{
    // Decoded again with a pointer size of 0, the entries stop at the first that scales.
    auto unscaled = header;
    unscaled.pointer_size = 0;
    // The header must be the one read from these bytes, since subspan requires its size to be
    // within them.
    const auto entries = bytes.subspan(header.size());
    std::vector<db::entry_t> table(std::min<std::size_t>(header.address_count, entries.size()));
    const auto decoded = db::unpack_entries(entries, unscaled, table);
    // Success here means that no entry needed the pointer size, so there is no place to report.
    if (decoded.status != db::read_status::zero_pointer_size)
    {
        return std::nullopt;
    }
    return entry_place{decoded.entries + 1, header.size() + decoded.position};
}

library read_library(const std::filesystem::path& path, bool any_format)
{
    auto decoded = decode_library(read_file(path));
    // With any_format, an unsupported format alone is let through; decoding stopped at the header
    // then, so the entries are empty.
    if (decoded.fault != library_fault::none &&
        !(any_format && decoded.fault == library_fault::unsupported_format))
    {
        fail("{}: {}", printable(path_text(path)), decoded.detail);
    }
    return std::move(decoded.lib);
}
