// The address-library decoder on million-entry libraries of several shapes. For each shape the
// decoder (with its order check, as the plugin runs it), a plain copy of the decoded table and a
// plain field-by-field decoder run in turn within every iteration, into a table whose pages are
// already touched and into fresh pages as the plugin's newly made mapping is, so that each ratio
// compares times taken moments apart; the median of the ratios of the repetitions is reported.
// Then the sort against std::sort on tables it cannot merge, and lookups in the table. Ends with
// the figures the decoder and the sort are held to.
#include "REL/EntryDecoder.h"
#include "REL/EntryLookup.h"
#include "REL/EntrySort.h"
#include "REL/LibraryEncoder.h"
#include "REL/LibraryReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <emmintrin.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
using namespace REL::database;

constexpr std::size_t kEntries = 1'000'000;
constexpr std::uint32_t kPointerSize = 8;
constexpr std::size_t kLookups = 1 << 16; // a power of two, so the index wraps with a mask
constexpr int kRepetitions = 9;
constexpr int kIterations = 8; // of each contender, per repetition
// Allocations from this size on get pages of their own, untouched, in the out-of-order shape.
constexpr int kFreshAllocation = 128 * 1024;

// splitmix64: the same sequence on every machine and standard library, unlike std:: engines
// behind std:: distributions.
class random_source
{
  public:
    explicit random_source(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        auto z = state_ += 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }

    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

  private:
    std::uint64_t state_;
};

// Ids in order; `usual_permille` of the entries the next id one pointer further on (the 0x91
// form), each drawn on its own, so that runs of pointer-sized objects come out of geometric
// lengths. The rest, in fixed proportions: the next id further on by up to 250 pointers (40%),
// skipped ids (20%), a jump ahead (20%), a step back (10%), a field inside an object, off the
// pointer grid (5%), another region of the image (5%). Objects start on whole pointers, so the
// offsets the runs continue from do too. With 900 this is the library the benchmark has always
// used, draw for draw.
std::vector<entry_t> make_mixed(unsigned usual_permille)
{
    random_source random(0xC0BE1);
    std::vector<entry_t> entries;
    entries.reserve(kEntries);
    std::uint64_t id = 1;
    std::uint64_t aligned = 0x1000;
    while (entries.size() < kEntries)
    {
        const auto roll = random.below(1000);
        std::uint64_t inside = 0;
        // The roll past the usual share, spread over 0-99.
        const auto rest =
            roll < usual_permille ? 0 : (roll - usual_permille) * 100 / (1000 - usual_permille);
        if (roll < usual_permille)
        {
            id += 1;
            aligned += kPointerSize;
        }
        else if (rest < 40)
        {
            id += 1;
            aligned += kPointerSize * (2 + random.below(250));
        }
        else if (rest < 60)
        {
            id += 2 + random.below(250);
            aligned += kPointerSize;
        }
        else if (rest < 80)
        {
            id += 1;
            aligned += kPointerSize * (256 + random.below(8000));
        }
        else if (rest < 90)
        {
            id += 1;
            aligned -=
                std::min<std::uint64_t>(aligned - 0x1000, kPointerSize * (1 + random.below(8000)));
        }
        else if (rest < 95)
        {
            id += 1;
            inside = 1 + random.below(kPointerSize - 1);
        }
        else
        {
            id += 1 + random.below(4);
            aligned = 0x1000 + random.below(0x1000000) * kPointerSize;
        }
        entries.push_back({id, aligned + inside});
    }
    return entries;
}

// Objects of an image with few pointer-sized ones, in id order: functions that start on 16 bytes
// and run from 16 bytes to a few KiB, vtables and other tables of several pointers, 4-byte and
// odd-sized globals and strings; ids mostly the next one, now and then a few skipped; every so
// often the next id names an object in another part of the image, ahead or behind. The encoder
// then picks the 1-, 2- and 4-byte codes, scaled and not, rather than 0x91.
std::vector<entry_t> make_objects()
{
    random_source random(0x0B1EC75);
    std::vector<entry_t> entries;
    entries.reserve(kEntries);
    constexpr std::uint64_t kImage = 0x0800'0000; // 128 MiB
    std::uint64_t id = 1;
    std::uint64_t offset = 0x1000;
    while (entries.size() < kEntries)
    {
        id += random.below(10) == 0 ? 2 + random.below(8) : 1;
        const auto roll = random.below(100);
        std::uint64_t size = 0;
        if (roll < 45) // a small function
        {
            size = 16 * (1 + random.below(64));
        }
        else if (roll < 60) // a large one
        {
            size = 16 * (64 + random.below(4000));
        }
        else if (roll < 75) // a table of pointers, two or more
        {
            size = kPointerSize * (2 + random.below(40));
        }
        else if (roll < 85) // a global of 4, 12, 16, 24 or 48 bytes
        {
            constexpr std::uint64_t kSizes[] = {4, 12, 16, 24, 48};
            size = kSizes[random.below(5)];
        }
        else if (roll < 92) // a string
        {
            size = 2 + random.below(200);
        }
        if (roll >= 92) // elsewhere in the image
        {
            offset = 0x1000 + random.below(kImage);
            offset -= random.below(2) == 0 ? offset % 16 : 0;
        }
        else
        {
            offset += size;
        }
        entries.push_back({id, offset % kImage});
    }
    return entries;
}

// A real file's shape when its ids are not in order: the entries in offset order, their ids in runs
// that ascend, each run's ids a stretch of the id space of its own (as ids given out to the
// objects of one part of the image at a time, build after build), the runs in no order of id.
// The id space is cut into runs of 1 to 400 entries, one id in ten skipped, and the runs are
// shuffled; then each is laid out in offset order, most objects one pointer after the one before
// (the 0x91 form), some further on. The ids are unique, so sorting them gives one table.
std::vector<entry_t> make_out_of_order()
{
    random_source random(0x0DD0DE5);
    struct run
    {
        std::uint64_t first_id;
        std::size_t length;
    };
    std::vector<run> runs;
    std::uint64_t next_id = 1;
    for (std::size_t total = 0; total < kEntries;)
    {
        const auto length = std::min<std::size_t>(1 + random.below(400), kEntries - total);
        runs.push_back({next_id, length});
        // Room for every id of the run to skip one, then a gap to the next run's stretch.
        next_id += 2 * length + random.below(50);
        total += length;
    }
    for (std::size_t k = runs.size() - 1; k > 0; --k)
    {
        std::swap(runs[k], runs[random.below(k + 1)]);
    }
    std::vector<entry_t> entries;
    entries.reserve(kEntries);
    std::uint64_t offset = 0x1000;
    for (const auto& [first_id, length] : runs)
    {
        auto id = first_id;
        for (std::size_t k = 0; k < length; ++k)
        {
            offset += random.below(10) < 9 ? kPointerSize : kPointerSize * (2 + random.below(64));
            entries.push_back({id, offset});
            id += random.below(10) == 0 ? 2 : 1;
        }
    }
    return entries;
}

// The naive way: a stream, one read call per field, a fresh vector, then a sort unless the ids
// came in order. This is what `RATIO baseline_vs_decode` has always compared with, kept so that
// its history stays comparable.
template <class T>
T read_field(std::ifstream& file)
{
    T value{};
    file.read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

std::uint64_t read_code(std::ifstream& file, unsigned code, std::uint64_t previous)
{
    switch (code)
    {
    case 0:
        return read_field<std::uint64_t>(file);
    case 1:
        return previous + 1;
    case 2:
        return previous + read_field<std::uint8_t>(file);
    case 3:
        return previous - read_field<std::uint8_t>(file);
    case 4:
        return previous + read_field<std::uint16_t>(file);
    case 5:
        return previous - read_field<std::uint16_t>(file);
    case 6:
        return read_field<std::uint16_t>(file);
    default:
        return read_field<std::uint32_t>(file);
    }
}

std::vector<entry_t> stream_decode(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    file.exceptions(std::ios::failbit | std::ios::badbit);
    if (read_field<std::uint32_t>(file) != kFormat)
    {
        throw std::runtime_error("stream decoder: another format");
    }
    for (int part = 0; part < 4; ++part)
    {
        read_field<std::uint32_t>(file);
    }
    std::string name(read_field<std::uint32_t>(file), '\0');
    file.read(name.data(), static_cast<std::streamsize>(name.size()));
    const std::uint64_t pointer_size = read_field<std::uint32_t>(file);
    std::vector<entry_t> table(read_field<std::uint32_t>(file));

    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    for (auto& slot : table)
    {
        const auto type = read_field<std::uint8_t>(file);
        if ((type & 0x0F) > 7)
        {
            throw std::runtime_error("stream decoder: unhandled type");
        }
        id = read_code(file, type & 0x0F, id);
        const bool scaled = (type & 0x80) != 0;
        if (scaled && pointer_size == 0)
        {
            throw std::runtime_error("stream decoder: scaled offset without a pointer size");
        }
        offset = scaled ? read_code(file, (type >> 4) & 7, offset / pointer_size) * pointer_size
                        : read_code(file, (type >> 4) & 7, offset);
        slot = {id, offset};
    }
    const auto by_id = [](const entry_t& left, const entry_t& right)
    {
        return left.id < right.id;
    };
    if (!std::is_sorted(table.begin(), table.end(), by_id))
    {
        std::sort(table.begin(), table.end(), by_id);
    }
    return table;
}

// The straightforward decoder over the bytes in memory, as one would write it for clarity: each
// field checked against the end and read in turn, a switch per code, the scaling as the format
// words it, and the order check as it goes. False where the file is refused or ends early.
bool take_payload(const std::byte*& at, const std::byte* end, std::size_t size,
                  std::uint64_t& payload)
{
    if (static_cast<std::size_t>(end - at) < size)
    {
        return false;
    }
    payload = 0;
    std::memcpy(&payload, at, size);
    at += size;
    return true;
}

bool plain_apply(unsigned code, const std::byte*& at, const std::byte* end, std::uint64_t& value)
{
    std::uint64_t payload = 0;
    switch (code)
    {
    case 0:
        return take_payload(at, end, 8, value);
    case 1:
        value += 1;
        return true;
    case 2:
        return take_payload(at, end, 1, payload) && (value += payload, true);
    case 3:
        return take_payload(at, end, 1, payload) && (value -= payload, true);
    case 4:
        return take_payload(at, end, 2, payload) && (value += payload, true);
    case 5:
        return take_payload(at, end, 2, payload) && (value -= payload, true);
    case 6:
        return take_payload(at, end, 2, value);
    case 7:
        return take_payload(at, end, 4, value);
    default:
        return false;
    }
}

bool plain_decode(std::span<const std::byte> bytes, std::uint32_t pointer_size,
                  std::span<entry_t> table, bool& in_order)
{
    const std::byte* at = bytes.data();
    const std::byte* const end = bytes.data() + bytes.size();
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    in_order = true;
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        if (at == end)
        {
            return false;
        }
        const auto type = std::to_integer<unsigned>(*at++);
        const auto previous_id = id;
        if (!plain_apply(type & 0x0F, at, end, id))
        {
            return false;
        }
        const bool scaled = (type & 0x80) != 0;
        if (scaled && pointer_size == 0)
        {
            return false;
        }
        std::uint64_t units = scaled ? offset / pointer_size : offset;
        if (!plain_apply((type >> 4) & 7, at, end, units))
        {
            return false;
        }
        offset = scaled ? units * pointer_size : units;
        in_order = in_order && (i == 0 || id > previous_id);
        table[i] = {id, offset};
    }
    return true;
}

// The entries into the table, nothing more: the header, then the decoder alone.
read_result unpack(std::span<const std::byte> file, std::span<entry_t> table)
{
    header_t header;
    const auto read = read_header(file, header);
    if (!read.ok() || header.address_count != table.size())
    {
        return {.status = read_status::ends_early};
    }
    return unpack_entries(file.subspan(read.position), header, table);
}

// The decoder as the plugin runs it: the header, the entries into the table, and, only when they
// did not come in order, a sort and the check that no id comes twice.
bool decode(std::span<const std::byte> file, std::span<entry_t> table)
{
    const auto decoded = unpack(file, table);
    if (!decoded.in_order)
    {
        sort_entries(table);
        if (find_duplicate(table))
        {
            return false;
        }
    }
    return decoded.ok();
}

bool plain(std::span<const std::byte> file, std::span<entry_t> table)
{
    header_t header;
    const auto read = read_header(file, header);
    bool in_order = true;
    const bool ok = read.ok() && header.address_count == table.size() &&
                    plain_decode(file.subspan(read.position), header.pointer_size, table, in_order);
    if (!in_order)
    {
        sort_entries(table);
    }
    return ok;
}

struct library
{
    std::string name;
    std::vector<entry_t> entries; // in id order, as decoding and sorting give them
    std::vector<entry_t> in_file; // in the file's order
    std::vector<std::byte> file;
};

// `entries` in the file's order.
library make_library(std::string name, std::vector<entry_t> entries)
{
    auto file = encode_file(REL::Version(1, 10, 32, 0), kPointerSize, "Starfield.exe", entries);
    auto sorted = entries;
    std::sort(sorted.begin(), sorted.end(),
              [](const entry_t& left, const entry_t& right) { return left.id < right.id; });
    return {std::move(name), std::move(sorted), std::move(entries), std::move(file)};
}

// A table of the library's size in pages the kernel has not handed out yet, as the plugin's new
// mapping is: the first write to each page faults. 4 KiB pages, as Windows gives a mapping.
class fresh_table
{
  public:
    explicit fresh_table(std::size_t entries) : bytes_(entries * sizeof(entry_t))
    {
        data_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data_ == MAP_FAILED)
        {
            throw std::runtime_error("mmap failed");
        }
        ::madvise(data_, bytes_, MADV_NOHUGEPAGE);
    }
    ~fresh_table() { ::munmap(data_, bytes_); }
    fresh_table(const fresh_table&) = delete;
    fresh_table& operator=(const fresh_table&) = delete;

    std::span<entry_t> span() { return {static_cast<entry_t*>(data_), bytes_ / sizeof(entry_t)}; }

  private:
    std::size_t bytes_;
    void* data_;
};

// What one contender does to a table: decode into it, or copy the decoded table into it.
using contender = std::function<bool(const library&, std::span<entry_t>)>;

struct timed_contender
{
    const char* name;
    bool fresh; // into fresh pages, rather than the pre-touched table
    contender run;
};

double seconds_of(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One repetition of one shape: every contender in turn, kIterations times, the order rotating
// from one iteration to the next so that none always follows the same other. The reported time
// is the decoder's into the pre-touched table; the counters are each contender's mean in ms and
// the ratios of this repetition, whose medians the summary reports.
void compare(benchmark::State& state, const library& lib, std::vector<timed_contender> contenders)
{
    if (lib.name == "outoforder")
    {
        // The sort's spare buffer on fresh pages, as the game's first large allocation gets them:
        // a fixed threshold serves every table-sized allocation from a mapping of its own, where
        // glibc would otherwise raise it after the first free and hand back heap pages that
        // earlier runs touched. The shapes before this one keep glibc's default.
        ::mallopt(M_MMAP_THRESHOLD, kFreshAllocation);
    }
    std::vector<entry_t> table(lib.entries.size()); // touched here, once
    std::vector<double> seconds(contenders.size());
    for (auto _ : state)
    {
        double decode_seconds = 0;
        for (int iteration = 0; iteration < kIterations; ++iteration)
        {
            for (std::size_t k = 0; k < contenders.size(); ++k)
            {
                const auto index = (k + static_cast<std::size_t>(iteration)) % contenders.size();
                const auto& who = contenders[index];
                bool ok = false;
                double taken = 0;
                if (who.fresh)
                {
                    fresh_table fresh(lib.entries.size());
                    taken = seconds_of([&] { ok = who.run(lib, fresh.span()); });
                    benchmark::DoNotOptimize(fresh.span()[lib.entries.size() / 2]);
                }
                else
                {
                    taken = seconds_of([&] { ok = who.run(lib, table); });
                    benchmark::DoNotOptimize(table[lib.entries.size() / 2]);
                }
                benchmark::ClobberMemory();
                if (!ok)
                {
                    state.SkipWithError("a contender failed");
                    return;
                }
                seconds[index] += taken;
                if (std::string_view(who.name) == "decode")
                {
                    decode_seconds += taken;
                }
            }
        }
        state.SetIterationTime(decode_seconds / kIterations);
    }
    std::map<std::string, double> by_name;
    for (std::size_t k = 0; k < contenders.size(); ++k)
    {
        by_name[contenders[k].name] = seconds[k];
        state.counters[std::string(contenders[k].name) + "_ms"] =
            seconds[k] * 1e3 / (static_cast<double>(state.iterations()) * kIterations);
    }
    const auto entries = static_cast<double>(lib.entries.size());
    for (std::size_t k = 0; k < contenders.size(); ++k)
    {
        state.counters[std::string(contenders[k].name) + "_ns_per_entry"] =
            seconds[k] * 1e9 / (static_cast<double>(state.iterations()) * kIterations * entries);
    }
    state.counters["decode_vs_memcpy"] = by_name["decode"] / by_name["memcpy"];
    state.counters["decode_vs_store"] = by_name["decode"] / by_name["store"];
    state.counters["decode_vs_store_fresh"] = by_name["decode_fresh"] / by_name["store_fresh"];
    state.counters["memcpy_vs_store"] = by_name["memcpy"] / by_name["store"];
    state.counters["decode_vs_unpack"] = by_name["decode"] / by_name["unpack"];
    state.counters["plainloop_vs_decode"] = by_name["plainloop"] / by_name["decode"];
    state.counters["decode_vs_memcpy_fresh"] = by_name["decode_fresh"] / by_name["memcpy_fresh"];
    state.counters["plainloop_vs_decode_fresh"] =
        by_name["plainloop_fresh"] / by_name["decode_fresh"];
    if (by_name.contains("stream"))
    {
        state.counters["baseline_vs_decode"] = by_name["stream"] / by_name["decode"];
    }
    state.counters["publish_copied_vs_direct_fresh"] =
        by_name["publish_copied_fresh"] / by_name["publish_direct_fresh"];
}

std::vector<timed_contender> contenders_of(const std::filesystem::path* stream_file)
{
    const contender copy = [](const library& lib, std::span<entry_t> table)
    {
        std::memcpy(table.data(), lib.entries.data(), lib.entries.size() * sizeof(entry_t));
        return true;
    };
    // The floor of any decoder: the table's 16-byte entries written, nothing read, with the
    // decoder's own stores, one 16-byte store per entry. The values step from entry to entry as a
    // run of usual entries does.
    const contender store = [](const library&, std::span<entry_t> table)
    {
        const auto step = _mm_set_epi64x(kPointerSize, 1);
        auto entry = _mm_set_epi64x(0x1000, 1);
        for (auto& slot : table)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&slot), entry);
            entry = _mm_add_epi64(entry, step);
        }
        return true;
    };
    const contender ours = [](const library& lib, std::span<entry_t> table)
    {
        return decode(lib.file, table);
    };
    const contender alone = [](const library& lib, std::span<entry_t> table)
    {
        return unpack(lib.file, table).ok();
    };
    const contender loop = [](const library& lib, std::span<entry_t> table)
    {
        return plain(lib.file, table);
    };
    // The plugin's road from the file to a new mapping, through its reader: the file checked in a
    // first pass into a small window, then decoded straight into the mapping's fresh pages; and,
    // as the baseline, the road it took before, decoded into fresh private memory and copied.
    const auto reader_of = [](const library& lib)
    {
        return REL::database::library_reader(
            [&lib, at = std::size_t{0}](std::span<std::byte> out) mutable
            {
                const auto count = std::min(out.size(), lib.file.size() - at);
                std::memcpy(out.data(), lib.file.data() + at, count);
                at += count;
                return count;
            },
            lib.file.size(),
            REL::database::expected_game{REL::Version(1, 10, 32, 0), kPointerSize});
    };
    // Decoded into fresh private memory, sorted when out of order, and copied into `table`.
    const auto through_private = [](REL::database::library_reader& reader, std::span<entry_t> table)
    {
        fresh_table slots(table.size());
        bool in_order = false;
        if (reader.read_entries(slots.span(), in_order))
        {
            return false;
        }
        if (!in_order)
        {
            sort_entries(slots.span());
        }
        std::memcpy(table.data(), slots.span().data(), table.size_bytes());
        return true;
    };
    const contender direct =
        [reader_of, through_private](const library& lib, std::span<entry_t> table)
    {
        auto first = reader_of(lib);
        bool in_order = false;
        if (!first.read_header().empty() || first.scan_entries(in_order))
        {
            return false;
        }
        auto again = reader_of(lib);
        if (!again.read_header().empty())
        {
            return false;
        }
        return in_order ? !again.read_entries(table, in_order) : through_private(again, table);
    };
    const contender copied =
        [reader_of, through_private](const library& lib, std::span<entry_t> table)
    {
        auto reader = reader_of(lib);
        return reader.read_header().empty() && through_private(reader, table);
    };
    std::vector<timed_contender> out{
        {"memcpy", false, copy},
        {"decode", false, ours},
        {"plainloop", false, loop},
        {"store", false, store},
        {"unpack", false, alone},
        {"memcpy_fresh", true, copy},
        {"decode_fresh", true, ours},
        {"plainloop_fresh", true, loop},
        {"store_fresh", true, store},
        {"publish_direct_fresh", true, direct},
        {"publish_copied_fresh", true, copied},
    };
    if (stream_file)
    {
        // Its own vector, as it always had; the table it is given goes unused.
        out.push_back({"stream", false,
                       [stream_file](const library& lib, std::span<entry_t>)
                       {
                           return stream_decode(*stream_file).size() == lib.entries.size();
                       }});
    }
    return out;
}

// Tables the sort hands to std::sort: no few ascending sequences to merge. Ids unique, a
// pointer apart, so that every sort gives one table.
std::vector<entry_t> make_random_order()
{
    std::vector<entry_t> entries;
    for (std::uint64_t k = 0; k < kEntries; ++k)
    {
        entries.push_back({1 + k, 0x1000 + k * kPointerSize});
    }
    random_source random(0x5047);
    for (std::size_t k = entries.size() - 1; k > 0; --k)
    {
        std::swap(entries[k], entries[random.below(k + 1)]);
    }
    return entries;
}

std::vector<entry_t> make_descending()
{
    std::vector<entry_t> entries;
    for (std::uint64_t k = kEntries; k > 0; --k)
    {
        entries.push_back({k, 0x1000 + k * kPointerSize});
    }
    return entries;
}

// Runs of 15 consecutive ids, shuffled: a piece shorter than the sort merges.
std::vector<entry_t> make_shuffled_runs()
{
    constexpr std::size_t kRun = 15;
    std::vector<std::uint64_t> firsts;
    for (std::uint64_t first = 1; first <= kEntries; first += kRun)
    {
        firsts.push_back(first);
    }
    random_source random(0x15);
    for (std::size_t k = firsts.size() - 1; k > 0; --k)
    {
        std::swap(firsts[k], firsts[random.below(k + 1)]);
    }
    std::vector<entry_t> entries;
    for (const auto first : firsts)
    {
        for (auto id = first; id < first + kRun && id <= kEntries; ++id)
        {
            entries.push_back({id, 0x1000 + id * kPointerSize});
        }
    }
    return entries;
}

struct sort_shape
{
    std::string name;
    std::vector<entry_t> entries;
};

// sort_entries against std::sort with a comparator it inlines, on copies of the same entries into
// the same touched table, in turns whose order alternates; the counter is their ratio in this
// repetition.
void compare_sorts(benchmark::State& state, const sort_shape& shape)
{
    constexpr int kSortIterations = 4;
    std::vector<entry_t> table(shape.entries.size());
    for (auto _ : state)
    {
        double ours = 0;
        double theirs = 0;
        for (int iteration = 0; iteration < 2 * kSortIterations; ++iteration)
        {
            std::copy(shape.entries.begin(), shape.entries.end(), table.begin());
            benchmark::ClobberMemory();
            if (iteration % 4 == 0 || iteration % 4 == 3)
            {
                ours += seconds_of([&] { sort_entries(table); });
            }
            else
            {
                theirs += seconds_of(
                    [&]
                    {
                        std::sort(table.begin(), table.end(),
                                  [](const entry_t& left, const entry_t& right)
                                  { return left.id < right.id; });
                    });
            }
            benchmark::DoNotOptimize(table[table.size() / 2]);
            benchmark::ClobberMemory();
            if (table.front().id != 1 || table.back().id != table.size())
            {
                state.SkipWithError("a sort failed");
                return;
            }
        }
        state.SetIterationTime(ours / kSortIterations);
        state.counters["sort_entries_vs_std_sort"] = ours / theirs;
    }
}

// Lookups in the table of the usual90 shape, one per iteration.
struct lookups
{
    std::span<const entry_t> table;
    std::vector<std::uint64_t> present; // ids of the table, in random order
    std::vector<std::uint64_t> absent;  // ids between the table's first and last that it lacks
};

// Independent lookups of ids that are there, warm: throughput, as the plugin's at load time.
void lookup_present(benchmark::State& state, const lookups& ids)
{
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(find_entry(ids.table, ids.present[next]));
        next = (next + 1) & (kLookups - 1);
    }
}

// Ids the table lacks, as a library for another game version does.
void lookup_absent(benchmark::State& state, const lookups& ids)
{
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(find_entry(ids.table, ids.absent[next]));
        next = (next + 1) & (kLookups - 1);
    }
}

// Each lookup's id chosen by the one before's result, so that none starts before the last is
// done: the latency of one lookup rather than the throughput of many.
void lookup_chained(benchmark::State& state, const lookups& ids)
{
    std::size_t next = 0;
    for (auto _ : state)
    {
        const auto* found = find_entry(ids.table, ids.present[next]);
        benchmark::DoNotOptimize(found);
        next = (next + 1 + (found ? found->offset & 1 : 0)) & (kLookups - 1);
    }
}

// The normal console table, keeping the median of each benchmark's counters and real time.
class median_reporter : public benchmark::ConsoleReporter
{
  public:
    // Colours only on a terminal, as the library's own console output has them.
    median_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
            {
                const auto& name = run.run_name.function_name;
                medians_[name] = run.GetAdjustedRealTime() /
                                 benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
                for (const auto& [counter, value] : run.counters)
                {
                    medians_[name + ":" + counter] = value;
                }
            }
        }
    }

    // Null when the run did not produce that figure (a filter, an error).
    const double* median(const std::string& name) const
    {
        const auto found = medians_.find(name);
        return found == medians_.end() ? nullptr : &found->second;
    }

  private:
    std::map<std::string, double> medians_;
};

// The share of entries that are the next id one pointer further on, which the encoder writes as
// the one byte 0x91.
double usual_share(const library& lib)
{
    std::size_t usual = 0;
    for (std::size_t i = 1; i < lib.in_file.size(); ++i)
    {
        const auto& before = lib.in_file[i - 1];
        const auto& entry = lib.in_file[i];
        usual += entry.id == before.id + 1 && entry.offset != before.offset + 1 &&
                 entry.offset == (before.offset / kPointerSize + 1) * kPointerSize;
    }
    return 100.0 * static_cast<double>(usual) / static_cast<double>(lib.in_file.size());
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 2;
    }

    const std::vector<library> libraries{
        make_library("usual90", make_mixed(900)),        make_library("usual50", make_mixed(500)),
        make_library("usual0", make_mixed(0)),           make_library("objects", make_objects()),
        make_library("outoforder", make_out_of_order()),
    };
    const auto stream_path = std::filesystem::temp_directory_path() /
                             ("corbelwick-bench-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(stream_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(libraries[0].file.data()),
               static_cast<std::streamsize>(libraries[0].file.size()));
    struct remove_at_exit
    {
        const std::filesystem::path& path;
        ~remove_at_exit() { std::filesystem::remove(path); }
    } remove_stream_file{stream_path};

    // Every decoder must give back what was encoded, or their times mean nothing.
    for (const auto& lib : libraries)
    {
        std::vector<entry_t> ours(lib.entries.size());
        std::vector<entry_t> loop(lib.entries.size());
        if (!decode(lib.file, ours) || ours != lib.entries || !plain(lib.file, loop) ||
            loop != lib.entries)
        {
            std::cerr << lib.name << ": a decoder disagrees with the encoded entries\n";
            return 1;
        }
        std::cout << lib.name << ": " << lib.entries.size() << " entries in " << lib.file.size()
                  << " bytes, " << std::fixed << std::setprecision(1) << usual_share(lib)
                  << "% of them the usual entry 0x91\n";
    }
    if (stream_decode(stream_path) != libraries[0].entries)
    {
        std::cerr << "the stream decoder disagrees with the encoded entries\n";
        return 1;
    }

    for (const auto& lib : libraries)
    {
        benchmark::RegisterBenchmark(("shape_" + lib.name).c_str(), compare, std::cref(lib),
                                     contenders_of(&lib == &libraries[0] ? &stream_path : nullptr))
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(kRepetitions)
            ->DisplayAggregatesOnly(true);
    }

    const std::vector<sort_shape> sort_shapes{
        {"random", make_random_order()},
        {"descending", make_descending()},
        {"runs15", make_shuffled_runs()},
    };
    for (const auto& shape : sort_shapes)
    {
        benchmark::RegisterBenchmark(("sort_" + shape.name).c_str(), compare_sorts,
                                     std::cref(shape))
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(kRepetitions)
            ->DisplayAggregatesOnly(true);
    }

    lookups ids{libraries[0].entries, {}, {}};
    random_source random(0x100C);
    const auto& entries = libraries[0].entries;
    for (std::size_t i = 0; i < kLookups; ++i)
    {
        ids.present.push_back(entries[random.below(entries.size())].id);
    }
    while (ids.absent.size() < kLookups)
    {
        const auto id = entries.front().id + random.below(entries.back().id - entries.front().id);
        if (!find_entry(entries, id))
        {
            ids.absent.push_back(id);
        }
    }
    using lookup_function = void (*)(benchmark::State&, const lookups&);
    const std::pair<const char*, lookup_function> lookup_benchmarks[] = {
        {"lookup_present", lookup_present},
        {"lookup_absent", lookup_absent},
        {"lookup_chained", lookup_chained},
    };
    for (const auto& [name, function] : lookup_benchmarks)
    {
        benchmark::RegisterBenchmark(name, function, std::cref(ids))
            ->Unit(benchmark::kNanosecond)
            ->Repetitions(kRepetitions)
            ->DisplayAggregatesOnly(true);
    }

    median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::ostringstream figures;
    figures << std::fixed << std::setprecision(2);
    bool complete = true;
    const auto print = [&](const std::string& label, const std::string& figure)
    {
        const auto* value = reporter.median(figure);
        complete = complete && value;
        if (value)
        {
            figures << label << ' ' << *value << '\n';
        }
    };
    for (const auto& lib : libraries)
    {
        const auto shape = "shape_" + lib.name + ":";
        print("RATIO decode_vs_memcpy_" + lib.name, shape + "decode_vs_memcpy");
        print("RATIO plainloop_vs_decode_" + lib.name, shape + "plainloop_vs_decode");
        print("RATIO decode_vs_memcpy_fresh_" + lib.name, shape + "decode_vs_memcpy_fresh");
        print("RATIO plainloop_vs_decode_fresh_" + lib.name, shape + "plainloop_vs_decode_fresh");
    }
    // How far each shape is from the limit: the decoder, the copy and the stores alone, per entry,
    // into touched and into fresh pages, and the decoder against the stores.
    figures << std::setprecision(3);
    for (const auto& lib : libraries)
    {
        const auto shape = "shape_" + lib.name + ":";
        for (const char* who :
             {"decode", "memcpy", "store", "decode_fresh", "memcpy_fresh", "store_fresh"})
        {
            print("NS_PER_ENTRY " + std::string(who) + "_" + lib.name,
                  shape + who + "_ns_per_entry");
        }
        print("RATIO decode_vs_store_" + lib.name, shape + "decode_vs_store");
        print("RATIO decode_vs_store_fresh_" + lib.name, shape + "decode_vs_store_fresh");
        print("RATIO memcpy_vs_store_" + lib.name, shape + "memcpy_vs_store");
    }
    // The plugin's road into a new mapping, straight and, as the baseline, through private memory
    // and a copy (out of order, the plugin takes the copy after its first pass).
    for (const auto& lib : libraries)
    {
        const auto shape = "shape_" + lib.name + ":";
        print("NS_PER_ENTRY publish_direct_fresh_" + lib.name,
              shape + "publish_direct_fresh_ns_per_entry");
        print("NS_PER_ENTRY publish_copied_fresh_" + lib.name,
              shape + "publish_copied_fresh_ns_per_entry");
        print("RATIO publish_copied_vs_direct_fresh_" + lib.name,
              shape + "publish_copied_vs_direct_fresh");
    }
    // Ids out of order: the decode with its sort and duplicate check, as the plugin runs it,
    // against the decode alone.
    print("NS_PER_ENTRY unpack_outoforder", "shape_outoforder:unpack_ns_per_entry");
    print("RATIO decode_vs_unpack_outoforder", "shape_outoforder:decode_vs_unpack");
    // The sort on tables it hands to std::sort, against std::sort with an inlined comparator.
    for (const auto& shape : sort_shapes)
    {
        print("RATIO sort_entries_vs_std_sort_" + shape.name,
              "sort_" + shape.name + ":sort_entries_vs_std_sort");
    }
    figures << std::setprecision(2);
    print("NS lookup_present", "lookup_present");
    print("NS lookup_absent", "lookup_absent");
    print("NS lookup_chained", "lookup_chained");
    // The three figures of old, on the usual90 shape, whose library they always measured: the
    // baseline is still the stream decoder, and the lookup the independent lookups of present ids.
    print("RATIO decode_vs_memcpy", "shape_usual90:decode_vs_memcpy");
    print("RATIO baseline_vs_decode", "shape_usual90:baseline_vs_decode");
    print("NS lookup", "lookup_present");
    std::cout << figures.str();
    if (!complete)
    {
        std::cerr << "some figures are missing: every benchmark must run\n";
        return 1;
    }
    return 0;
}
