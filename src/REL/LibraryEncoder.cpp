/*
 * Writes an id-to-offset table in the packed library format: a header with the version, name,
 * pointer size and count, then for each entry a type byte and the payloads of its id and offset.
 * Each value is coded against the one before it, starting from 0, so close neighbours take few
 * bytes.
 */
#include "REL/LibraryEncoder.h"

#include "REL/PackedEntry.h"

#include <cstring>

namespace REL::database
{
namespace
{
struct packed_value
{
    std::uint8_t code;
    std::uint64_t payload;
    std::size_t size; // bytes of payload
};

// The shortest code that turns `previous` into `value`.
packed_value shortest_code(std::uint64_t previous, std::uint64_t value)
{
    // Unsigned differences wrap, so a step down makes `up` huge and leaves `down` small: from 100
    // to 90, `down` is 10 and minus8 is chosen. Equal values give plus8 with a payload of 0.
    const std::uint64_t up = value - previous;
    const std::uint64_t down = previous - value;
    if (up == 1)
    {
        return {next, 0, 0};
    }
    if (up <= 0xFF)
    {
        return {plus8, up, 1};
    }
    if (down <= 0xFF)
    {
        return {minus8, down, 1};
    }
    if (up <= 0xFFFF)
    {
        return {plus16, up, 2};
    }
    if (down <= 0xFFFF)
    {
        return {minus16, down, 2};
    }
    if (value <= 0xFFFF)
    {
        return {absolute16, value, 2};
    }
    if (value <= 0xFFFFFFFF)
    {
        return {absolute32, value, 4};
    }
    return {absolute64, value, 8};
}

// Appends the low `size` bytes of `value` on a little-endian machine; `size` may not exceed
// sizeof(T), and 0 adds nothing.
template <class T>
void append(std::vector<std::byte>& out, T value, std::size_t size = sizeof(T))
{
    const auto at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, &value, size);
}
} // namespace

std::vector<std::byte> encode_file(const Version& version, std::uint32_t pointer_size,
                                   std::string_view name, std::span<const entry_t> entries)
{
    std::vector<std::byte> out;
    out.reserve(40 + name.size() + entries.size() * 2);
    append(out, kFormat);
    for (std::size_t part = 0; part < 4; ++part)
    {
        append(out, std::uint32_t{version[part]});
    }
    append(out, static_cast<std::uint32_t>(name.size()));
    const auto at = out.size();
    out.resize(at + name.size());
    std::memcpy(out.data() + at, name.data(), name.size());
    append(out, pointer_size);
    append(out, static_cast<std::uint32_t>(entries.size()));

    std::uint64_t previous_id = 0;
    std::uint64_t previous_offset = 0;
    for (const auto& entry : entries)
    {
        const auto id = shortest_code(previous_id, entry.id);
        auto offset = shortest_code(previous_offset, entry.offset);
        bool scaled = false;
        // Scaling is used only where it saves bytes. With a pointer size of 8, going from 0xF00 to
        // 0x1000 is a step of 0x100, two bytes; scaled it is 0x20, one byte.
        if (pointer_size != 0 && entry.offset % pointer_size == 0)
        {
            const auto scaled_offset =
                shortest_code(previous_offset / pointer_size, entry.offset / pointer_size);
            if (scaled_offset.size < offset.size)
            {
                offset = scaled_offset;
                scaled = true;
            }
        }
        // The id's code takes the low bits and the offset's code starts at bit 4.
        append(out, static_cast<std::uint8_t>(id.code | offset.code << 4 | (scaled ? kScaled : 0)));
        append(out, id.payload, id.size);
        append(out, offset.payload, offset.size);
        previous_id = entry.id;
        previous_offset = entry.offset;
    }
    return out;
}
} // namespace REL::database
