#include "REL/AddressLibrary.h"

#include <algorithm>

namespace REL::database
{
void header_t::read(byte_reader& in)
{
    *this = {};
    format = in.read<std::uint32_t>();
    if (format != kFormat)
    {
        return;
    }
    std::uint32_t parts[4];
    for (auto& part : parts)
    {
        part = in.read<std::uint32_t>();
    }
    version = Version(static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
                      static_cast<std::uint16_t>(parts[2]), static_cast<std::uint16_t>(parts[3]));
    const auto name_length = in.read<std::uint32_t>();
    in.read_into(std::as_writable_bytes(std::span(name, sizeof name - 1)), name_length);
    pointer_size = in.read<std::uint32_t>();
    address_count = in.read<std::uint32_t>();
}

namespace
{
// The codes of the low nibble (identifiers) and of bits 4-6 (offsets).
enum code : std::uint8_t
{
    absolute64 = 0,
    next = 1,
    plus8 = 2,
    minus8 = 3,
    plus16 = 4,
    minus16 = 5,
    absolute16 = 6,
    absolute32 = 7,
};

constexpr std::uint8_t kScaled = 0x80;

std::uint64_t decode(byte_reader& in, unsigned code, std::uint64_t previous)
{
    switch (code)
    {
    case absolute64:
        return in.read<std::uint64_t>();
    case next:
        return previous + 1;
    case plus8:
        return previous + in.read<std::uint8_t>();
    case minus8:
        return previous - in.read<std::uint8_t>();
    case plus16:
        return previous + in.read<std::uint16_t>();
    case minus16:
        return previous - in.read<std::uint16_t>();
    case absolute16:
        return in.read<std::uint16_t>();
    default:
        return in.read<std::uint32_t>();
    }
}

// What each code does, as data, so that an entry decodes without a branch per code: keep the
// previous value or not, add or subtract the payload, add one.
struct code_rule
{
    std::uint64_t keep;   // all ones when the previous value counts
    std::uint64_t negate; // all ones to subtract the payload
    std::uint64_t one;
    std::uint64_t mask; // the payload's bytes in a little-endian 64-bit load
    std::size_t size;
};

constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr code_rule kRules[8] = {
    {0, 0, 0, kAll, 8},         // absolute64
    {kAll, 0, 1, 0, 0},         // next
    {kAll, 0, 0, 0xFF, 1},      // plus8
    {kAll, kAll, 0, 0xFF, 1},   // minus8
    {kAll, 0, 0, 0xFFFF, 2},    // plus16
    {kAll, kAll, 0, 0xFFFF, 2}, // minus16
    {0, 0, 0, 0xFFFF, 2},       // absolute16
    {0, 0, 0, 0xFFFF'FFFF, 4},  // absolute32
};

std::uint64_t apply(const code_rule& rule, std::uint64_t previous, std::uint64_t loaded)
{
    const auto payload = loaded & rule.mask;
    return (previous & rule.keep) + ((payload ^ rule.negate) - rule.negate) + rule.one;
}

std::uint64_t load64(const std::byte* at)
{
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A real file's usual entry, the next id one pointer size further on, eight times.
constexpr std::uint64_t kEightUsual = 0x9191'9191'9191'9191;

// How many usual entries start at `at`, up to 16: where the first other byte is in two words.
std::size_t usual_run(const std::byte* at)
{
    const auto first = static_cast<std::size_t>(std::countr_zero(load64(at) ^ kEightUsual)) / 8;
    const auto second =
        static_cast<std::size_t>(std::countr_zero(load64(at + 8) ^ kEightUsual)) / 8;
    // Arithmetic rather than a choice, which the compiler would make a branch: first >> 3 is 1
    // exactly when the first word is all usual entries.
    return first + second * (first >> 3);
}

// Where decoding has got to.
struct cursor
{
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    entry_t* slot;
};

// Decodes the bulk of a file whose pointer size is a power of two, as real files' is, leaving the
// last entries to the field-by-field loop. A shift then scales as the division and multiplication
// do, modulo 2^64, so a run of usual entries is a run of consecutive pointers, written without a
// look at each type byte; the entry after a run decodes from kRules. The two kinds of entry
// alternate unpredictably, and a branch per entry or a switch per code would be mispredicted
// often. Stops before any load could pass the end of the file.
unpack_result unpack_bulk(byte_reader& in, unsigned shift, cursor& state, entry_t* const end)
{
    constexpr std::ptrdiff_t kScan = 16;
    constexpr std::ptrdiff_t kLongestEntry = 17; // a type byte and two 64-bit payloads
    const auto bytes = in.unread();
    const std::byte* at = bytes.data();
    const std::byte* const file_end = bytes.data() + bytes.size();
    const std::uint64_t pointer_size = std::uint64_t{1} << shift;
    auto [id, offset, slot] = state;
    auto result = unpack_result::ok;
    while (slot != end && file_end - at >= kScan + kLongestEntry)
    {
        std::size_t run = 0;
        for (;;)
        {
            const auto step = usual_run(at + run);
            run += step;
            if (step < kScan || file_end - (at + run) < kScan + kLongestEntry)
            {
                break;
            }
        }
        run = std::min(run, static_cast<std::size_t>(end - slot));
        auto run_offset = offset >> shift << shift;
        for (std::size_t k = 0; k < run; ++k)
        {
            id += 1;
            run_offset += pointer_size;
            slot[k] = {id, run_offset};
        }
        offset = run != 0 ? run_offset : offset;
        slot += run;
        at += run;
        if (slot == end)
        {
            break;
        }

        // At least kLongestEntry bytes are left: the scan read 16 bytes only where kScan +
        // kLongestEntry remained, and took 15 at most from its last read when it stopped early.
        const auto type = static_cast<unsigned>(*at);
        if ((type & 0x0F) > absolute32)
        {
            at += 1;
            result = unpack_result::unhandled_type;
            break;
        }
        const auto& id_rule = kRules[type & 0x0F];
        const auto& offset_rule = kRules[(type >> 4) & 7];
        const unsigned scale = (type >> 7) * shift;
        id = apply(id_rule, id, load64(at + 1));
        offset = apply(offset_rule, offset >> scale, load64(at + 1 + id_rule.size)) << scale;
        *slot++ = {id, offset};
        at += 1 + id_rule.size + offset_rule.size;
    }
    in.skip(static_cast<std::size_t>(at - bytes.data()));
    state = {id, offset, slot};
    return result;
}
} // namespace

unpack_result unpack_entries(byte_reader& in, const header_t& header, std::span<entry_t> table)
{
    const std::uint64_t pointer_size = header.pointer_size;
    entry_t* const end = table.data() + table.size();
    cursor state{0, 0, table.data()};
    if (std::has_single_bit(pointer_size))
    {
        const auto result =
            unpack_bulk(in, static_cast<unsigned>(std::countr_zero(pointer_size)), state, end);
        if (result != unpack_result::ok)
        {
            return result;
        }
    }

    // Entry by entry and field by field: any pointer size, and the end of the file, where a
    // short file fails as a stream would.
    auto [id, offset, slot] = state;
    for (; slot != end; ++slot)
    {
        const auto type = in.read<std::uint8_t>();
        const unsigned id_code = type & 0x0F;
        if (id_code > absolute32)
        {
            return unpack_result::unhandled_type;
        }
        id = decode(in, id_code, id);

        const bool scaled = (type & kScaled) != 0;
        if (scaled)
        {
            if (pointer_size == 0)
            {
                return unpack_result::zero_pointer_size;
            }
            offset /= pointer_size;
        }
        offset = decode(in, (type >> 4) & 7, offset);
        if (scaled)
        {
            offset *= pointer_size;
        }
        *slot = {id, offset};
    }
    return unpack_result::ok;
}

namespace
{
bool id_less(const entry_t& left, const entry_t& right)
{
    return left.id < right.id;
}
} // namespace

void sort_entries(std::span<entry_t> table)
{
    if (!std::is_sorted(table.begin(), table.end(), id_less))
    {
        std::sort(table.begin(), table.end(), id_less);
    }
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
