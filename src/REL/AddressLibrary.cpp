#include "REL/AddressLibrary.h"

#include <algorithm>
#include <cstring>

namespace REL::database
{
namespace
{
// A cursor over a file's bytes that reads only what it was told is there.
class byte_cursor
{
  public:
    explicit byte_cursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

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

// Payload bytes of each code.
constexpr std::size_t kPayloadSize[8] = {8, 0, 1, 1, 2, 2, 2, 4};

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
    std::size_t consumed = 0;
    bool out_of_order = false;
};

// Decodes the bulk of a file whose pointer size is a power of two, as real files' is, leaving the
// last entries to the field-by-field loop. A shift then scales as the division and multiplication
// do, modulo 2^64, so a run of usual entries is a run of consecutive pointers, written without a
// look at each type byte; the entry after a run decodes from kRules. The two kinds of entry
// alternate unpredictably, and a branch per entry or a switch per code would be mispredicted
// often. Stops before any load could pass the end of the file, and before an entry whose
// identifier code it cannot decode, which the loop then refuses.
void unpack_bulk(std::span<const std::byte> bytes, unsigned shift, cursor& state,
                 entry_t* const begin, entry_t* const end)
{
    constexpr std::ptrdiff_t kScan = 16;
    constexpr std::ptrdiff_t kLongest = kLongestEntry;
    const std::byte* at = bytes.data();
    const std::byte* const file_end = bytes.data() + bytes.size();
    const std::uint64_t pointer_size = std::uint64_t{1} << shift;
    auto [id, offset, slot, consumed, out_of_order] = state;
    while (slot != end && file_end - at >= kScan + kLongest)
    {
        std::size_t run = 0;
        for (;;)
        {
            const auto step = usual_run(at + run);
            run += step;
            if (step < kScan || file_end - (at + run) < kScan + kLongest)
            {
                break;
            }
        }
        run = std::min(run, static_cast<std::size_t>(end - slot));
        // The run's ids rise unless they wrap past 2^64.
        out_of_order |= id > kAll - run;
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

        // At least kLongest bytes are left: the scan read 16 bytes only where kScan + kLongest
        // remained, and took 15 at most from its last read when it stopped early.
        const auto type = static_cast<unsigned>(*at);
        if ((type & 0x0F) > absolute32)
        {
            break;
        }
        const auto& id_rule = kRules[type & 0x0F];
        const auto& offset_rule = kRules[(type >> 4) & 7];
        const unsigned scale = (type >> 7) * shift;
        const auto previous_id = id;
        id = apply(id_rule, id, load64(at + 1));
        out_of_order |= (id <= previous_id) & (slot != begin);
        offset = apply(offset_rule, offset >> scale, load64(at + 1 + id_rule.size)) << scale;
        *slot++ = {id, offset};
        at += 1 + id_rule.size + offset_rule.size;
    }
    state = {id, offset, slot, static_cast<std::size_t>(at - bytes.data()), out_of_order};
}
} // namespace

read_result unpack_entries(std::span<const std::byte> entries, const header_t& header,
                           std::span<entry_t> table)
{
    const std::uint64_t pointer_size = header.pointer_size;
    entry_t* const begin = table.data();
    entry_t* const end = table.data() + table.size();
    cursor state{0, 0, begin};
    if (std::has_single_bit(pointer_size))
    {
        unpack_bulk(entries, static_cast<unsigned>(std::countr_zero(pointer_size)), state, begin,
                    end);
    }

    // Entry by entry and field by field: any pointer size, the end of the file and the entries
    // that are refused.
    byte_cursor in(entries);
    in.skip(state.consumed);
    // Plain copies, not a structured binding: the lambda below uses them, which clang 14 (the
    // fuzzer's compiler) does not allow of bindings.
    auto id = state.id;
    auto offset = state.offset;
    auto* slot = state.slot;
    auto out_of_order = state.out_of_order;
    const auto result = [&](read_status status, file_field field, std::size_t position)
    {
        return read_result{status, field, static_cast<std::size_t>(slot - begin), position,
                           !out_of_order};
    };
    for (; slot != end; ++slot)
    {
        const auto start = in.position();
        if (!in.has(1))
        {
            return result(read_status::ends_early, file_field::entry_type, start);
        }
        const auto type = in.take<std::uint8_t>();
        const unsigned id_code = type & 0x0F;
        if (id_code > absolute32)
        {
            return result(read_status::unhandled_type, file_field::entry_type, start);
        }
        if (!in.has(kPayloadSize[id_code]))
        {
            return result(read_status::ends_early, file_field::entry_id, start);
        }
        const auto previous_id = id;
        id = decode(id_code, id, in.take(kPayloadSize[id_code]));

        const bool scaled = (type & kScaled) != 0;
        if (scaled && pointer_size == 0)
        {
            return result(read_status::zero_pointer_size, file_field::entry_offset, start);
        }
        const unsigned offset_code = (type >> 4) & 7;
        if (!in.has(kPayloadSize[offset_code]))
        {
            return result(read_status::ends_early, file_field::entry_offset, start);
        }
        const auto payload = in.take(kPayloadSize[offset_code]);
        offset = scaled ? decode(offset_code, offset / pointer_size, payload) * pointer_size
                        : decode(offset_code, offset, payload);
        out_of_order |= id <= previous_id && slot != begin;
        *slot = {id, offset};
    }
    return result(read_status::ok, file_field::format, in.position());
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
    std::sort(table.begin(), table.end(), id_less);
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
