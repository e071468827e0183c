#include "REL/AddressLibrary.h"
#include "REL/BulkDecoder.h"
#include "REL/PackedEntry.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace REL::database
{
namespace
{
// Reads a file's bytes in turn, only where it was told they are there.
class byte_reader
{
  public:
    explicit byte_reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool has(std::size_t count) const { return count <= bytes_.size() - position_; }

    template <class T>
    T take()
    {
        T value;
        std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }

    std::uint64_t take(std::size_t size)
    {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes_.data() + position_, size);
        position_ += size;
        return value;
    }

    const std::byte* here() const { return bytes_.data() + position_; }
    void skip(std::size_t count) { position_ += count; }
    std::size_t position() const { return position_; }

  private:
    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
};

read_result stopped(read_status status, file_field field, std::size_t position)
{
    return {.status = status, .field = field, .position = position};
}
} // namespace

read_result read_header(std::span<const std::byte> file, header_t& header)
{
    header = {};
    byte_reader in(file);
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

namespace
{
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
    byte_reader in(position.bytes);
    in.skip(position.at);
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
    const unsigned id_code = type & 0x0F;
    if (id_code > absolute32)
    {
        return stop(read_status::unhandled_type, file_field::entry_type);
    }
    if (!in.has(kPayloadSize[id_code]))
    {
        return stop(read_status::ends_early, file_field::entry_id);
    }
    const auto id = decode(id_code, position.id, in.take(kPayloadSize[id_code]));

    const bool scaled = (type & kScaled) != 0;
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
    if (std::has_single_bit(pointer_size))
    {
        unpack_bulk(position, static_cast<unsigned>(std::countr_zero(pointer_size)), end);
    }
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

std::string file_name(const Version& version, RuntimePlatform platform)
{
    auto name = fmt::format("versionlib-{}", version.text("-"));
    if (platform != RuntimePlatform::Steam)
    {
        name += fmt::format("-{}", static_cast<std::int32_t>(platform));
    }
    return name + ".bin";
}

namespace
{
bool id_less(const entry_t& left, const entry_t& right)
{
    return left.id < right.id;
}

// Entries from `begin` to `end` of a table whose ids rise or stay.
struct ascending_piece
{
    std::size_t begin;
    std::size_t end;
};

// A step between ids further than this ends a piece: within a stretch of ids, ids step by what
// the 8-bit codes can write, and a longer jump is where one stretch gives way to another.
constexpr std::uint64_t kFarStep = 0xFF;
// Below this many entries per piece, on average, placing the pieces costs more than sorting.
constexpr std::size_t kShortestMeanPiece = 16;
// More sequences than this to merge cost more than sorting.
constexpr std::size_t kMostSequences = 8;

// The table's ascending pieces, in table order; none when there are more than `most`.
std::vector<ascending_piece> ascending_pieces(std::span<const entry_t> table, std::size_t most)
{
    std::vector<ascending_piece> pieces;
    std::size_t begin = 0;
    for (std::size_t k = 1; k <= table.size(); ++k)
    {
        if (k == table.size() || table[k].id < table[k - 1].id ||
            table[k].id - table[k - 1].id > kFarStep)
        {
            if (pieces.size() == most)
            {
                return {};
            }
            pieces.push_back({begin, k});
            begin = k;
        }
    }
    return pieces;
}

// The pieces, taken by first id, each put after the first sequence whose last id is not above
// the piece's first: the sequences that result rise, and are as few as the pieces' id ranges
// overlap. The pieces of each sequence in order, sequence after sequence; none when more than
// kMostSequences are needed, or no pieces are given.
std::vector<std::vector<ascending_piece>> sequences_of(std::span<const entry_t> table,
                                                       std::vector<ascending_piece> pieces)
{
    std::sort(pieces.begin(), pieces.end(),
              [&](const ascending_piece& left, const ascending_piece& right)
              {
                  const auto left_id = table[left.begin].id;
                  const auto right_id = table[right.begin].id;
                  return left_id != right_id ? left_id < right_id : left.begin < right.begin;
              });
    std::vector<std::vector<ascending_piece>> sequences;
    for (const auto& piece : pieces)
    {
        const auto fits =
            std::find_if(sequences.begin(), sequences.end(),
                         [&](const std::vector<ascending_piece>& sequence)
                         { return table[sequence.back().end - 1].id <= table[piece.begin].id; });
        if (fits != sequences.end())
        {
            fits->push_back(piece);
        }
        else if (sequences.size() == kMostSequences)
        {
            return {};
        }
        else
        {
            sequences.push_back({piece});
        }
    }
    return sequences;
}
} // namespace

// A file whose ids are out of order has them in long ascending runs, each made of stretches of
// ids of their own. Taken by first id, those stretches mostly follow on from each other: one
// pass gathers them into a few rising sequences, and merging those, pairwise, finishes. Tables
// of other shapes, and a table for which no second buffer can be had, go to std::sort.
void sort_entries(std::span<entry_t> table)
{
    // Up to the first id that falls: nothing to do for a table in order.
    if (std::is_sorted(table.begin(), table.end(), id_less))
    {
        return;
    }
    const auto sequences =
        sequences_of(table, ascending_pieces(table, table.size() / kShortestMeanPiece));
    std::unique_ptr<entry_t[]> spare;
    if (!sequences.empty())
    {
        spare.reset(new (std::nothrow) entry_t[table.size()]);
    }
    if (!spare)
    {
        std::sort(table.begin(), table.end(), id_less);
        return;
    }

    // Each sequence's pieces gathered after each other; `ends` holds where each sequence ends.
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const auto& sequence : sequences)
    {
        for (const auto& [begin, end] : sequence)
        {
            std::copy(table.begin() + static_cast<std::ptrdiff_t>(begin),
                      table.begin() + static_cast<std::ptrdiff_t>(end), spare.get() + at);
            at += end - begin;
        }
        ends.push_back(at);
    }

    entry_t* from = spare.get();
    entry_t* to = table.data();
    while (ends.size() > 1)
    {
        std::vector<std::size_t> merged;
        std::size_t begin = 0;
        for (std::size_t k = 0; k < ends.size(); k += 2)
        {
            const auto middle = ends[k];
            const auto end = k + 1 < ends.size() ? ends[k + 1] : middle;
            std::merge(from + begin, from + middle, from + middle, from + end, to + begin, id_less);
            merged.push_back(end);
            begin = end;
        }
        std::swap(from, to);
        ends = std::move(merged);
    }
    if (from != table.data())
    {
        std::copy(from, from + table.size(), table.data());
    }
}

const entry_t* find_duplicate(std::span<const entry_t> table)
{
    const auto found = std::adjacent_find(table.begin(), table.end(),
                                          [](const entry_t& left, const entry_t& right)
                                          { return left.id == right.id; });
    return found != table.end() ? &*found : nullptr;
}

const entry_t* find_entry(std::span<const entry_t> table, std::uint64_t id)
{
    const auto found = std::lower_bound(table.begin(), table.end(), id,
                                        [](const entry_t& entry, std::uint64_t wanted)
                                        { return entry.id < wanted; });
    return found != table.end() && found->id == id ? &*found : nullptr;
}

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
        append(out, static_cast<std::uint8_t>(id.code | offset.code << 4 | (scaled ? kScaled : 0)));
        append(out, id.payload, id.size);
        append(out, offset.payload, offset.size);
        previous_id = entry.id;
        previous_offset = entry.offset;
    }
    return out;
}
} // namespace REL::database
