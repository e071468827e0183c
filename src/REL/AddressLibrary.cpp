#include "REL/AddressLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

// SSE2, which every x86-64 processor has, for the scan of runs.
#include <emmintrin.h>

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
// A real file's usual entry: the next id, one pointer size further on.
constexpr std::uint8_t kUsual = 0x91;
// Bit 3 of the type byte: set in the identifier codes 8-15, which the decoder refuses.
constexpr std::uint8_t kUnhandledId = 0x08;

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
};

constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr code_rule kRules[8] = {
    {0, 0, 0, kAll},         // absolute64
    {kAll, 0, 1, 0},         // next
    {kAll, 0, 0, 0xFF},      // plus8
    {kAll, kAll, 0, 0xFF},   // minus8
    {kAll, 0, 0, 0xFFFF},    // plus16
    {kAll, kAll, 0, 0xFFFF}, // minus16
    {0, 0, 0, 0xFFFF},       // absolute16
    {0, 0, 0, 0xFFFF'FFFF},  // absolute32
};

std::uint64_t apply(const code_rule& rule, std::uint64_t previous, std::uint64_t loaded)
{
    const auto payload = loaded & rule.mask;
    return (previous & rule.keep) + ((payload ^ rule.negate) - rule.negate) + rule.one;
}

// Each type byte's entry size, type byte included. One load gives where the next entry starts,
// which is what each entry waits for.
constexpr auto kEntrySize = []
{
    std::array<std::uint8_t, 256> sizes{};
    for (std::size_t type = 0; type < sizes.size(); ++type)
    {
        sizes[type] =
            static_cast<std::uint8_t>(1 + kPayloadSize[type & 7] + kPayloadSize[(type >> 4) & 7]);
    }
    return sizes;
}();

// For each type byte, the bits of a 32-byte window from the entry's end on.
constexpr auto kPastEntry = []
{
    std::array<std::uint64_t, 256> masks{};
    for (std::size_t type = 0; type < masks.size(); ++type)
    {
        masks[type] = ~std::uint64_t{0} << kEntrySize[type];
    }
    return masks;
}();

std::uint64_t load64(const std::byte* at)
{
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// How many usual entries start at `at`, up to 16: the 16 bytes compared at once, then the first
// clear bit of the mask. The bit set above the 16 keeps the count defined (16) when all are
// usual, and lets the compiler count with one instruction: countr_zero of a value that may be
// zero costs a test and a branch or a conditional move where BMI's tzcnt may not be used.
std::size_t usual_run(const std::byte* at)
{
    const auto bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto usual = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kUsual)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(usual));
    return static_cast<std::size_t>(std::countr_zero(~mask | 0x1'0000u));
}

// Where the run of usual entries after the entry at `at` ends, as bytes from `at`, looking at most
// 32 bytes ahead: from the 32 bytes at `at`, compared while the entry's size is still being looked
// up, so that the scan adds little to the wait for the next entry's start. Bit 32 stands for the
// end of the window.
std::size_t past_run_after(const std::byte* at, std::uint8_t type)
{
    const auto usual = _mm_set1_epi8(static_cast<char>(kUsual));
    const auto low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    const auto low_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, usual)));
    const auto high_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, usual)));
    const auto others = ~(low_mask | std::uint64_t{high_mask} << 16) & kPastEntry[type];
    return static_cast<std::size_t>(std::countr_zero(others | std::uint64_t{1} << 32));
}

// Where decoding has got to. Slots from `slot` on are not yet written.
struct cursor
{
    std::span<const std::byte> bytes;
    std::size_t at = 0; // the next entry's first byte
    entry_t* slot;
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    bool out_of_order = false;
    bool scaled = false;
    bool first = true; // no entry decoded before, in this call or an earlier one
};

// Decodes one entry field by field, for any pointer size and up to the end of the file. On
// failure the cursor stays at the entry, and the result names the field.
read_result unpack_one(cursor& state, std::uint64_t pointer_size, const entry_t* begin)
{
    byte_cursor in(state.bytes);
    in.skip(state.at);
    const auto stop = [&](read_status status, file_field field)
    {
        return read_result{status,
                           field,
                           static_cast<std::size_t>(state.slot - begin),
                           state.at,
                           !state.out_of_order,
                           state.scaled};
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
    const auto id = decode(id_code, state.id, in.take(kPayloadSize[id_code]));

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
    state.offset = scaled ? decode(offset_code, state.offset / pointer_size, payload) * pointer_size
                          : decode(offset_code, state.offset, payload);
    // The first entry has nothing before it to be out of order with.
    state.out_of_order |= id <= state.id && !state.first;
    state.first = false;
    state.scaled |= scaled;
    state.id = id;
    *state.slot++ = {id, state.offset};
    state.at = in.position();
    return {.status = read_status::ok};
}

// How the bulk path finds the runs of usual entries after each other entry.
enum class run_scan
{
    // Only where the next byte is a usual entry: a branch, all but always right in a stretch of
    // the file with few runs (or with nearly nothing else), which keeps the wait from one entry's
    // start to the next's as short as a lookup of its size.
    where_usual,
    // After every entry, from bytes already at hand: no branch to mispredict in a stretch where
    // runs and other entries alternate unpredictably, at the cost of a longer wait per entry.
    always,
};

// Decodes entries of a file whose pointer size is 1 << shift, as real files' is, for about
// `groups` entries and the runs after them, while at least kRoom bytes and kSlots slots are left.
// Some entry comes before the first it decodes, so each id has one to be out of order with.
// The last entries and any entry the decoder refuses are left to unpack_one. With a power of two,
// a shift scales as the division and multiplication do, modulo 2^64, so a run of usual entries is
// a run of consecutive pointers, written without a look at each type byte. Every other entry
// decodes through kRules, without a branch per code: the codes follow each other unpredictably.
// Returns the number of slots written.
//
// The room: an entry and the 16 bytes scanned after it (which covers the 32-byte window from its
// start), then the two entries after the run, whole. The slots: an entry, a run of up to 31 and
// the slots of the two entries after it.
constexpr std::size_t kRoom = kLongestEntry + 16 + 2 * kLongestEntry;
constexpr std::ptrdiff_t kSlots = 1 + 31 + 2;

template <run_scan scan>
[[gnu::noinline]] std::size_t unpack_bulk(cursor& state, unsigned shift, const entry_t* end,
                                          std::size_t groups)
{
    const std::byte* const first = state.bytes.data();
    const std::byte* const last = first + state.bytes.size(); // one past the end
    const std::byte* at = first + state.at;
    entry_t* const start = state.slot;
    entry_t* slot = state.slot;
    auto id = state.id;
    auto offset = state.offset;
    bool out_of_order = state.out_of_order;
    bool scaled = state.scaled;
    const std::uint64_t pointer_size = std::uint64_t{1} << shift;
    const auto step = _mm_set_epi64x(static_cast<long long>(pointer_size), 1);
    const auto two_steps = _mm_add_epi64(step, step);

    for (; groups != 0 && static_cast<std::size_t>(last - at) >= kRoom && end - slot >= kSlots;
         --groups)
    {
        const auto type = std::to_integer<std::uint8_t>(*at);
        if ((type & kUnhandledId) != 0)
        {
            break;
        }
        const std::size_t size = kEntrySize[type];
        // Where the run after this entry ends and the next other entry begins, from `at`.
        std::size_t past_run = size;
        if constexpr (scan == run_scan::always)
        {
            past_run = past_run_after(at, type);
        }
        else if (std::to_integer<std::uint8_t>(at[size]) == kUsual)
        {
            past_run = size + usual_run(at + size);
        }
        const std::size_t run = past_run - size;

        const std::size_t id_code = type & 7;
        const std::size_t offset_code = (type >> 4) & 7;
        const unsigned scale = (type >> 7) * shift;
        scaled |= (type & kScaled) != 0;
        const auto entry_id = apply(kRules[id_code], id, load64(at + 1));
        out_of_order |= entry_id <= id;
        id = entry_id;
        offset = apply(kRules[offset_code], offset >> scale, load64(at + 1 + kPayloadSize[id_code]))
                 << scale;
        *slot++ = {id, offset};

        if (scan == run_scan::where_usual && run == 0)
        {
            at += size;
            continue;
        }
        // The run's stores may reach the slots of the two entries after it (below) before they
        // are decoded: both must be ones the decoder takes, whose bytes kRoom guarantees are
        // there, so that they will be decoded and their slots rewritten. Otherwise the run is
        // left to unpack_one.
        const auto* const after_run = at + past_run;
        const auto after_type = std::to_integer<std::uint8_t>(*after_run);
        if (((after_type | std::to_integer<std::uint8_t>(after_run[kEntrySize[after_type]])) &
             kUnhandledId) != 0)
        {
            at += size;
            break;
        }
        // Each entry one 16-byte store of (id, offset), the one before stepped by
        // (1, pointer size). The first two are written whether the run has them or not, so that
        // runs of up to two take no branch, and the rest two at a time, which halves the
        // mispredicted loop exits.
        const auto base = offset >> shift << shift;
        auto pair_first = _mm_add_epi64(
            _mm_set_epi64x(static_cast<long long>(base), static_cast<long long>(id)), step);
        auto pair_second = _mm_add_epi64(pair_first, step);
        std::size_t k = 0;
        do
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + k), pair_first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + k + 1), pair_second);
            pair_first = _mm_add_epi64(pair_first, two_steps);
            pair_second = _mm_add_epi64(pair_second, two_steps);
            k += 2;
        } while (k < run);
        // The run's ids rise unless they wrap past 2^64; its offsets are scaled.
        out_of_order |= id > kAll - run;
        scaled |= run != 0;
        id += run;
        offset = run != 0 ? base + run * pointer_size : offset;
        slot += run;
        at = after_run;
    }
    state.at = static_cast<std::size_t>(at - first);
    state.slot = slot;
    state.id = id;
    state.offset = offset;
    state.out_of_order = out_of_order;
    state.scaled = scaled;
    return static_cast<std::size_t>(slot - start);
}

// The bulk of the file, block by block, each block scanned for runs in the way that the block
// before it suits: always, once a quarter or more of the entries were in runs.
void unpack_blocks(cursor& state, unsigned shift, const entry_t* end)
{
    constexpr std::size_t kGroups = 64; // entries other than runs' per block
    bool runs_common = false;
    for (;;)
    {
        const auto written = runs_common
                                 ? unpack_bulk<run_scan::always>(state, shift, end, kGroups)
                                 : unpack_bulk<run_scan::where_usual>(state, shift, end, kGroups);
        // A block that stopped short, where the room ran out or an entry is refused, is followed
        // by one that writes nothing.
        if (written == 0)
        {
            return;
        }
        runs_common = written * 3 >= kGroups * 4;
    }
}
} // namespace

read_result unpack_entries(std::span<const std::byte> bytes, const header_t& header,
                           std::span<entry_t> slots, unpack_state& state)
{
    const std::uint64_t pointer_size = header.pointer_size;
    entry_t* const begin = slots.data();
    entry_t* const end = slots.data() + slots.size();
    cursor position{.bytes = bytes,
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
        unpack_blocks(position, static_cast<unsigned>(std::countr_zero(pointer_size)), end);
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
