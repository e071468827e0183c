/*
 * Decodes a library header from a byte source that may deliver it in pieces, field by field, and
 * stops at the first one that fails, naming it and its place. Fields read before a stop stay
 * filled in, so a caller can use the name length of a header cut short. On success the position is
 * where the entries begin.
 */
#include "REL/LibraryHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace REL::database
{
namespace
{
read_result stopped(read_status status, file_field field, std::size_t position)
{
    return {.status = status, .field = field, .position = position};
}

// Reads `bytes` whole as far as the file holds them; false when it ends first.
bool read_whole(const byte_reader& read, std::span<std::byte> bytes)
{
    // A short read is carried on; only a read of 0 bytes counts as the end.
    std::size_t got = 0;
    while (got < bytes.size())
    {
        const auto more = read(bytes.subspan(got));
        if (more == 0)
        {
            return false;
        }
        got += more;
    }
    return true;
}

bool read_u32(const byte_reader& read, std::uint32_t& value)
{
    return read_whole(read, std::as_writable_bytes(std::span(&value, 1)));
}

// Reads past `count` bytes, holding a chunk of them at most.
bool skip(const byte_reader& read, std::uint64_t count)
{
    // A count of 0 gives an empty chunk, but then the loop does not run.
    std::vector<std::byte> chunk(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunkSize)));
    for (; count > 0; count -= std::min<std::uint64_t>(count, chunk.size()))
    {
        const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk.size()));
        if (!read_whole(read, std::span(chunk).first(part)))
        {
            return false;
        }
    }
    return true;
}
} // namespace

read_result read_header(const byte_reader& read, header_t& header)
{
    // Clearing first leaves the name's last byte zero, which ends a name that fills the buffer.
    header = {};
    if (!read_u32(read, header.format))
    {
        return stopped(read_status::ends_early, file_field::format, 0);
    }
    if (header.format != kFormat)
    {
        return stopped(read_status::unsupported_format, file_field::format, 0);
    }
    std::uint32_t parts[4];
    if (!read_whole(read, std::as_writable_bytes(std::span(parts))))
    {
        return stopped(read_status::ends_early, file_field::version, 4);
    }
    header.version =
        Version(static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
                static_cast<std::uint16_t>(parts[2]), static_cast<std::uint16_t>(parts[3]));
    if (!read_u32(read, header.name_length))
    {
        return stopped(read_status::ends_early, file_field::name_length, 20);
    }
    // A longer name is kept in part and the rest read past, so that the next field is found. In a
    // buffer of 64 bytes, a name of 100 would keep 63 and skip 37.
    const auto kept = std::min<std::size_t>(header.name_length, sizeof header.name - 1);
    if (!read_whole(read, std::as_writable_bytes(std::span(header.name, kept))) ||
        !skip(read, header.name_length - kept))
    {
        header.name[0] = '\0';
        return stopped(read_status::ends_early, file_field::name, kHeaderStartSize);
    }
    // The name starts at byte 24; one of 10 bytes puts the pointer size at 34, the count at 38 and
    // the entries at 42.
    const std::size_t after_name = kHeaderStartSize + std::size_t{header.name_length};
    if (!read_u32(read, header.pointer_size))
    {
        return stopped(read_status::ends_early, file_field::pointer_size, after_name);
    }
    if (!read_u32(read, header.address_count))
    {
        return stopped(read_status::ends_early, file_field::address_count, after_name + 4);
    }
    return {.position = after_name + 8};
}

read_result read_header(std::span<const std::byte> file, header_t& header)
{
    // The lambda shortens this function's own copy of the span, so each read goes on where the
    // last one ended.
    return read_header(
        [&file](std::span<std::byte> bytes)
        {
            const auto count = std::min(bytes.size(), file.size());
            std::copy_n(file.begin(), count, bytes.begin());
            file = file.subspan(count);
            return count;
        },
        header);
}
} // namespace REL::database
