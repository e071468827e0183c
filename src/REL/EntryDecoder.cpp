/*
 * Turns packed entries into id and offset pairs, where an entry may be written as a difference
 * from the one before. The first entry goes through unpack_one, the bulk path then takes what it
 * can if the pointer size is a power of two, and unpack_one fills the slots left. All of them
 * advance one decode_position, which starts from the caller's unpack_state and is written back to
 * it on success and failure alike, so a table can be decoded over several calls.
 */
#include "REL/EntryDecoder.h"

#include "REL/BulkDecoder.h"
#include "REL/ByteCursor.h"
#include "REL/PackedEntry.h"

#include <bit>

namespace REL::database
{
namespace
{
// Sums and differences wrap modulo 2^64, as they do in the bulk path's kRules. From a previous
// value of 100, minus8 with payload 3 gives 97.
std::uint64_t decode(unsigned code, std::uint64_t previous, std::uint64_t payload)
{
    switch (code)
    {
    case next:
        return previous + 1;
    case plus8:
    case plus16:
        return previous + payload;
    case minus8:
    case minus16:
        return previous - payload;
    default: // absolute64, absolute16, absolute32
        return payload;
    }
}

// Decodes one entry field by field, for any pointer size and up to the end of the file. On
// failure the position stays at the entry, and the result names the field.
read_result unpack_one(decode_position& position, std::uint64_t pointer_size, const entry_t* begin)
{
    byte_cursor in(position.bytes);
    in.skip(position.at);
    // The entry count is the slots this call has filled, and position.at is still the failing
    // entry's first byte, since it moves only on success.
    const auto stop = [&](read_status status, file_field field)
    {
        return read_result{status,
                           field,
                           static_cast<std::size_t>(position.slot - begin),
                           position.at,
                           !position.out_of_order,
                           position.scaled};
    };
    if (!in.has(1))
    {
        return stop(read_status::ends_early, file_field::entry_type);
    }
    const auto type = in.take<std::uint8_t>();
    // Four bits are kept, so a set bit 3 gives a code above 7 and is refused here; the offset's
    // code further down has only three bits and needs no such test.
    const unsigned id_code = type & 0x0F;
    if (id_code > absolute32)
    {
        return stop(read_status::unhandled_type, file_field::entry_type);
    }
    if (!in.has(kPayloadSize[id_code]))
    {
        return stop(read_status::ends_early, file_field::entry_id);
    }
    // The new id waits in a local until the offset has been read too, so a failure there leaves
    // the previous id in place.
    const auto id = decode(id_code, position.id, in.take(kPayloadSize[id_code]));

    const bool scaled = (type & kScaled) != 0;
    // Has to come before the division by pointer_size below.
    if (scaled && pointer_size == 0)
    {
        return stop(read_status::zero_pointer_size, file_field::entry_offset);
    }
    const unsigned offset_code = (type >> 4) & 7;
    if (!in.has(kPayloadSize[offset_code]))
    {
        return stop(read_status::ends_early, file_field::entry_offset);
    }
    const auto payload = in.take(kPayloadSize[offset_code]);
    // A scaled entry counts in pointers, and the division drops any remainder. With pointer size 8
    // and a previous offset of 0x1004, the code next gives 0x200 + 1, times 8, which is 0x1008.
    position.offset =
        scaled ? decode(offset_code, position.offset / pointer_size, payload) * pointer_size
               : decode(offset_code, position.offset, payload);
    // The first entry has nothing before it to be out of order with.
    position.out_of_order |= id <= position.id && !position.first;
    position.first = false;
    position.scaled |= scaled;
    position.id = id;
    *position.slot++ = {id, position.offset};
    position.at = in.position();
    return {.status = read_status::ok};
}
} // namespace

// Reading starts at the first of `bytes`, so a later call must be given bytes that begin at an
// entry.
read_result unpack_entries(std::span<const std::byte> bytes, const header_t& header,
                           std::span<entry_t> slots, unpack_state& state)
{
    const std::uint64_t pointer_size = header.pointer_size;
    entry_t* const begin = slots.data();
    entry_t* const end = slots.data() + slots.size();
    decode_position position{.bytes = bytes,
                             .slot = begin,
                             .id = state.id,
                             .offset = state.offset,
                             .out_of_order = !state.in_order,
                             .scaled = state.scaled,
                             .first = state.entries == 0};
    const auto carry = [&](const read_result& result)
    {
        // Added to the earlier calls' count: once it is above zero, the next call no longer treats
        // its first entry as the table's first.
        state.entries += static_cast<std::size_t>(position.slot - begin);
        state.id = position.id;
        state.offset = position.offset;
        state.in_order = !position.out_of_order;
        state.scaled = position.scaled;
        return result;
    };
    // The file's first entry on its own: it has no id before it to be out of order with, so the
    // bulk path's order check needs no test for the table's start.
    if (position.first && position.slot != end)
    {
        if (const auto result = unpack_one(position, pointer_size, begin); !result.ok())
        {
            return carry(result);
        }
    }
    // Zero has no single bit, so it leaves the work to unpack_one, as a size of 12 does; 8 gives a
    // shift of 3. With no slots at all, position.first may still be true here, but the bulk path
    // then finds no slots left and writes nothing.
    if (std::has_single_bit(pointer_size))
    {
        unpack_bulk(position, static_cast<unsigned>(std::countr_zero(pointer_size)), end);
    }
    // Full slots end the loop, not the end of the bytes: bytes after the last slot's entry are not
    // looked at, while too few bytes end in ends_early.
    while (position.slot != end)
    {
        if (const auto result = unpack_one(position, pointer_size, begin); !result.ok())
        {
            return carry(result);
        }
    }
    return carry({.entries = slots.size(),
                  .position = position.at,
                  .in_order = !position.out_of_order,
                  .scaled = position.scaled});
}

read_result unpack_entries(std::span<const std::byte> entries, const header_t& header,
                           std::span<entry_t> table)
{
    unpack_state state;
    return unpack_entries(entries, header, table, state);
}
} // namespace REL::database
