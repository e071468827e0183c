#include "REL/BulkDecoder.h"
#include "REL/PackedEntry.h"

#include <array>
#include <bit>
#include <cstring>

// SSE2, which every x86-64 processor has, for the scan of runs.
#include <emmintrin.h>

namespace REL::database
{
namespace
{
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
[[gnu::noinline]] std::size_t unpack_block(decode_position& position, unsigned shift,
                                           const entry_t* end, std::size_t groups)
{
    const std::byte* const first = position.bytes.data();
    const std::byte* const last = first + position.bytes.size(); // one past the end
    const std::byte* at = first + position.at;
    entry_t* const start = position.slot;
    entry_t* slot = position.slot;
    auto id = position.id;
    auto offset = position.offset;
    bool out_of_order = position.out_of_order;
    bool scaled = position.scaled;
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
    position.at = static_cast<std::size_t>(at - first);
    position.slot = slot;
    position.id = id;
    position.offset = offset;
    position.out_of_order = out_of_order;
    position.scaled = scaled;
    return static_cast<std::size_t>(slot - start);
}
} // namespace

// Block by block, each block scanned for runs in the way that the block before it suits: always,
// once a quarter or more of the entries were in runs.
void unpack_bulk(decode_position& position, unsigned shift, const entry_t* end)
{
    constexpr std::size_t kGroups = 64; // entries other than runs' per block
    bool runs_common = false;
    for (;;)
    {
        const auto written =
            runs_common ? unpack_block<run_scan::always>(position, shift, end, kGroups)
                        : unpack_block<run_scan::where_usual>(position, shift, end, kGroups);
        // A block that stopped short, where the room ran out or an entry is refused, is followed
        // by one that writes nothing.
        if (written == 0)
        {
            return;
        }
        runs_common = written * 3 >= kGroups * 4;
    }
}
} // namespace REL::database
