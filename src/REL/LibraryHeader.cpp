#include "REL/LibraryHeader.h"

#include "REL/ByteCursor.h"

#include <algorithm>
#include <cstring>

namespace REL::database
{
namespace
{
read_result stopped(read_status status, file_field field, std::size_t position)
{
    return {.status = status, .field = field, .position = position};
}
} // namespace

read_result read_header(std::span<const std::byte> file, header_t& header)
{
    header = {};
    byte_cursor in(file);
    if (!in.has(4))
    {
        return stopped(read_status::ends_early, file_field::format, 0);
    }
    header.format = in.take<std::uint32_t>();
    if (header.format != kFormat)
    {
        return stopped(read_status::unsupported_format, file_field::format, 0);
    }
    if (!in.has(16))
    {
        return stopped(read_status::ends_early, file_field::version, in.position());
    }
    std::uint32_t parts[4];
    for (auto& part : parts)
    {
        part = in.take<std::uint32_t>();
    }
    header.version =
        Version(static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
                static_cast<std::uint16_t>(parts[2]), static_cast<std::uint16_t>(parts[3]));
    if (!in.has(4))
    {
        return stopped(read_status::ends_early, file_field::name_length, in.position());
    }
    header.name_length = in.take<std::uint32_t>();
    if (!in.has(header.name_length))
    {
        return stopped(read_status::ends_early, file_field::name, in.position());
    }
    std::memcpy(header.name, in.here(),
                std::min<std::size_t>(header.name_length, sizeof header.name - 1));
    in.skip(header.name_length);
    if (!in.has(4))
    {
        return stopped(read_status::ends_early, file_field::pointer_size, in.position());
    }
    header.pointer_size = in.take<std::uint32_t>();
    if (!in.has(4))
    {
        return stopped(read_status::ends_early, file_field::address_count, in.position());
    }
    header.address_count = in.take<std::uint32_t>();
    return {.position = in.position()};
}
} // namespace REL::database
