// The address-library decoder on a library the size and shape of a real one: decoding against a
// plain copy of the decoded table and against a naive decoder, and lookups in the table. Ends with
// the three figures the decoder is held to.
#include "REL/AddressLibrary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace REL::database;

constexpr std::size_t kEntries = 1'000'000;
constexpr std::uint32_t kPointerSize = 8;
constexpr std::size_t kLookups = 1 << 16; // a power of two, so the index wraps with a mask
constexpr int kRepetitions = 7;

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

// Ids in order, nine in ten entries the next id one pointer further on (the 0x91 form); the rest
// skip ids, jump ahead, step back, move to another region of the image or point inside an object.
// Objects start on whole pointers, so the offsets the runs continue from do too.
std::vector<entry_t> make_entries()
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
        if (roll < 900)
        {
            id += 1;
            aligned += kPointerSize;
        }
        else if (roll < 940)
        {
            id += 1;
            aligned += kPointerSize * (2 + random.below(250));
        }
        else if (roll < 960)
        {
            id += 2 + random.below(250);
            aligned += kPointerSize;
        }
        else if (roll < 980)
        {
            id += 1;
            aligned += kPointerSize * (256 + random.below(8000));
        }
        else if (roll < 990)
        {
            id += 1;
            aligned -=
                std::min<std::uint64_t>(aligned - 0x1000, kPointerSize * (1 + random.below(8000)));
        }
        else if (roll < 995)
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

// The naive way: a stream, one read call per field, a fresh vector, then the order check.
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

std::vector<entry_t> baseline_decode(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    file.exceptions(std::ios::failbit | std::ios::badbit);
    if (read_field<std::uint32_t>(file) != kFormat)
    {
        throw std::runtime_error("baseline: another format");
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
            throw std::runtime_error("baseline: unhandled type");
        }
        id = read_code(file, type & 0x0F, id);
        const bool scaled = (type & 0x80) != 0;
        if (scaled && pointer_size == 0)
        {
            throw std::runtime_error("baseline: scaled offset without a pointer size");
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

// Everything the benchmarks share, made once before they run.
struct library
{
    std::vector<entry_t> entries; // in id order
    std::vector<std::byte> file;
    std::filesystem::path path;
    std::vector<std::uint64_t> lookup_ids;

    library()
        : entries(make_entries()),
          file(encode_file(REL::Version(1, 10, 32, 0), kPointerSize, "Starfield.exe", entries)),
          path(std::filesystem::temp_directory_path() /
               ("corbelwick-bench-" + std::to_string(::getpid()) + ".bin"))
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        random_source random(0x100C);
        for (std::size_t i = 0; i < kLookups; ++i)
        {
            lookup_ids.push_back(entries[random.below(entries.size())].id);
        }
    }
    ~library() { std::filesystem::remove(path); }
    library(const library&) = delete;
    library& operator=(const library&) = delete;
};

const library* shared = nullptr;

// Decodes into `table`, which must hold address_count entries.
unpack_result decode(std::span<const std::byte> file, std::vector<entry_t>& table)
{
    byte_reader in(file);
    header_t header;
    header.read(in);
    if (header.format != kFormat || header.address_count != table.size())
    {
        throw std::runtime_error("decode: unexpected header");
    }
    const auto result = unpack_entries(in, header, table);
    sort_entries(table);
    return result;
}

// The table is allocated (and its pages touched) once, as the memcpy's destination is, so both
// measure moving the data rather than the kernel's page faults.
void decode_and_sort(benchmark::State& state)
{
    std::vector<entry_t> table(shared->entries.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(decode(shared->file, table));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shared->file.size()));
}

void memcpy_table(benchmark::State& state)
{
    std::vector<entry_t> table(shared->entries.size());
    const auto bytes = shared->entries.size() * sizeof(entry_t);
    for (auto _ : state)
    {
        std::memcpy(table.data(), shared->entries.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void baseline_stream_decode(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(baseline_decode(shared->path));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shared->file.size()));
}

// One lookup per iteration, so the time per iteration is the time per lookup.
void lookup(benchmark::State& state)
{
    const std::span<const entry_t> table(shared->entries);
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(find_entry(table, shared->lookup_ids[next]));
        next = (next + 1) & (kLookups - 1);
    }
}

// The normal console table, keeping each benchmark's median real time in nanoseconds.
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
                medians_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9;
            }
        }
    }

    // Null when the run did not produce that benchmark (a filter, an error).
    const double* median(const std::string& name) const
    {
        const auto found = medians_.find(name);
        return found == medians_.end() ? nullptr : &found->second;
    }

  private:
    std::map<std::string, double> medians_;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 2;
    }

    const library data;
    shared = &data;
    // Both decoders must give back what was encoded, or their times mean nothing.
    std::vector<entry_t> decoded(data.entries.size());
    if (decode(data.file, decoded) != unpack_result::ok || decoded != data.entries ||
        baseline_decode(data.path) != data.entries)
    {
        std::cerr << "a decoder disagrees with the encoded entries\n";
        return 1;
    }

    const auto add = [](const char* name, auto function, benchmark::TimeUnit unit)
    {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(unit)
            ->Repetitions(kRepetitions)
            ->DisplayAggregatesOnly(true);
    };
    add("decode_and_sort", decode_and_sort, benchmark::kMillisecond);
    add("memcpy_table", memcpy_table, benchmark::kMillisecond);
    add("baseline_stream_decode", baseline_stream_decode, benchmark::kMillisecond);
    add("lookup", lookup, benchmark::kNanosecond);

    median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto* decode_ns = reporter.median("decode_and_sort");
    const auto* memcpy_ns = reporter.median("memcpy_table");
    const auto* baseline_ns = reporter.median("baseline_stream_decode");
    const auto* lookup_ns = reporter.median("lookup");
    if (!decode_ns || !memcpy_ns || !baseline_ns || !lookup_ns)
    {
        std::cerr << "the figures need all four benchmarks\n";
        return 1;
    }
    std::cout << std::fixed << std::setprecision(2)                           //
              << "RATIO decode_vs_memcpy " << *decode_ns / *memcpy_ns << '\n' //
              << "RATIO baseline_vs_decode " << *baseline_ns / *decode_ns << '\n'
              << "NS lookup " << *lookup_ns << '\n';
    return 0;
}
