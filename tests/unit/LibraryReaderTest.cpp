#include "REL/LibraryReader.h"
#include "REL/FileCheck.h"
#include "REL/LibraryEncoder.h"

#include "HeapPeak.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
using namespace REL::database;

// Reads `file` a few bytes at a time, as a stream may give it.
byte_reader pieces(const std::vector<std::byte>& file, std::size_t piece)
{
    return [&file, piece, at = std::size_t{0}](std::span<std::byte> out) mutable
    {
        const auto count = std::min({out.size(), piece, file.size() - at});
        std::memcpy(out.data(), file.data() + at, count);
        at += count;
        return count;
    };
}

std::vector<entry_t> runs_of_neighbours(std::uint64_t count)
{
    std::vector<entry_t> entries;
    for (std::uint64_t id = 1; id <= count; ++id)
    {
        entries.push_back({id, 0x1000 + id * 8 + id / 1000 * 0x10000});
    }
    return entries;
}

TEST(LibraryReader, DecodesAFileOfManyChunksAsAWhole)
{
    // Three million entries take more than two chunks: 0x91 is one byte an entry.
    const auto entries = runs_of_neighbours(3'000'000);
    const auto file = encode_file(REL::Version(1, 2, 3, 4), 8, "lib", entries);
    for (const std::optional<std::uint64_t> size :
         {std::optional<std::uint64_t>(file.size()), std::optional<std::uint64_t>()})
    {
        const auto checked = check_file([&] { return pieces(file, 4093); }, size,
                                        expected_game{REL::Version(1, 2, 3, 4), 8});
        EXPECT_TRUE(checked.problems.empty());
        ASSERT_TRUE(checked.decoded);
        EXPECT_EQ(std::vector(checked.entries.begin(), checked.entries.end()), entries);
    }
}

// A file of several MiB: each request is a chunk at most, the calls are few in its one pass, and
// the file is never held whole beside the table.
TEST(LibraryReader, AsksItsSourceForAChunkAtMostAndForSeveralMiBInFewCalls)
{
    const auto entries = runs_of_neighbours(6'000'000);
    const auto file = encode_file(REL::Version(1, 2, 3, 4), 8, "lib", entries);
    ASSERT_GT(file.size(), 4 * kChunkSize);
    std::size_t calls = 0;
    std::size_t largest = 0;
    const auto counted = [&]
    {
        return [&, at = std::size_t{0}](std::span<std::byte> out) mutable
        {
            ++calls;
            largest = std::max(largest, out.size());
            const auto count = std::min(out.size(), file.size() - at);
            std::memcpy(out.data(), file.data() + at, count);
            at += count;
            return count;
        };
    };

    heap_peak::reset();
    const auto checked =
        check_file(counted, file.size(), expected_game{REL::Version(1, 2, 3, 4), 8});
    const auto held = heap_peak::above_reset();

    EXPECT_TRUE(checked.problems.empty());
    EXPECT_TRUE(checked.decoded);
    EXPECT_LE(largest, kChunkSize);
    // The table, and beside it a chunk or two of the file: never the file whole.
    EXPECT_LE(held, entries.size() * sizeof(entry_t) + 2 * kChunkSize + 256 * 1024);
    // The header's six fields and a call a chunk, the last one short.
    EXPECT_LE(calls, 6 + file.size() / kChunkSize + 2);
}

std::vector<problem_kind> kinds(const file_check& checked)
{
    std::vector<problem_kind> out;
    for (const auto& found : checked.problems)
    {
        out.push_back(found.kind);
    }
    return out;
}

// A header that names 0xFFFFFFF0 bytes, from a source of 64 MiB: the name is read past, not held,
// and the header ends in the name at the source's end; or, when the source holds the name, the
// header after it is read.
TEST(LibraryReader, TheNameCostsNoMemory)
{
    for (const bool whole : {false, true})
    {
        SCOPED_TRACE(whole);
        const std::uint32_t name_length = whole ? (48u << 20) : 0xFFFF'FFF0;
        std::vector<std::byte> start(24);
        const std::uint32_t fields[] = {2, 1, 2, 3, 4, name_length};
        std::memcpy(start.data(), fields, sizeof fields);
        const std::uint64_t length = 24 + (64u << 20);
        std::uint64_t at = 0;
        const byte_reader source = [&](std::span<std::byte> out)
        {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), length - at));
            for (std::size_t k = 0; k < count; ++k, ++at)
            {
                // The header's start, the name's first byte 'n', zeros after: a pointer size and
                // count of 0 where the name of 48 MiB ends.
                out[k] = at < 24 ? start[at] : at == 24 ? std::byte{'n'} : std::byte{0};
            }
            return count;
        };
        library_reader reader(source, std::nullopt, expected_game{REL::Version(1, 2, 3, 4), 8});

        heap_peak::reset();
        const auto problems = reader.read_header();
        EXPECT_LE(heap_peak::above_reset(), kChunkSize + 4096);

        EXPECT_EQ(reader.header().name_length, name_length);
        ASSERT_EQ(problems.size(), 1u);
        if (whole)
        {
            EXPECT_EQ(problems[0].kind, problem_kind::no_entries);
            EXPECT_STREQ(reader.header().name, "n");
        }
        else
        {
            EXPECT_EQ(problems[0].kind, problem_kind::header_ends_early);
            EXPECT_EQ(problems[0].field, file_field::name);
            EXPECT_EQ(problems[0].byte, length);
        }
    }
}

// The most memory this process has had in use, in bytes.
std::uint64_t peak_memory()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
#endif
}

// A count the bytes do not hold, from a source of no known size (a pipe): memory follows the
// bytes, not the count, and no count-sized table is written before entries arrive.
TEST(LibraryReader, ACountTheBytesDoNotHoldCostsNoTable)
{
    auto file = encode_file(REL::Version(1, 2, 3, 4), 8, "lib", runs_of_neighbours(1000));
    const std::uint32_t count = 100'000'000;
    std::memcpy(file.data() + 31, &count, sizeof count); // after 24 + 3 + 4 bytes

    const auto checked = check_file([&] { return pieces(file, 4096); }, std::nullopt,
                                    expected_game{REL::Version(1, 2, 3, 4), 8});

    ASSERT_EQ(kinds(checked), std::vector{problem_kind::entries_end_early});
    EXPECT_EQ(checked.problems[0].entry, 1001u);
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer writes the shadow of all the room taken for the table";
#endif
    EXPECT_LT(peak_memory(), 64u << 20); // 1.6 GB, were the table written
}

TEST(LibraryReader, RefusesWhatThePluginRefusesInItsOrder)
{
    const REL::Version game(1, 2, 3, 4);
    const std::vector<entry_t> scaled{{100, 0x1000}, {101, 0x1008}};
    const std::vector<entry_t> unscaled{{100, 0x1001}, {101, 0x1003}};
    auto cut = encode_file(game, 8, "lib", scaled);
    cut.pop_back();
    auto unhandled = encode_file(game, 8, "lib", scaled);
    unhandled.back() = std::byte{0x08};
    auto twice = encode_file(game, 8, "lib", std::vector<entry_t>{{100, 0x1000}, {100, 0x2000}});
    const struct
    {
        const char* what;
        std::vector<std::byte> file;
        std::vector<problem_kind> problems;
        bool decoded;
    } cases[] = {
        {"a good file", encode_file(game, 8, "lib", scaled), {}, true},
        {"another version, entries fine",
         encode_file(REL::Version(1, 2, 3, 5), 8, "lib", scaled),
         {problem_kind::version_mismatch},
         true},
        {"no entries", encode_file(game, 8, "lib", {}), {problem_kind::no_entries}, true},
        {"another version and no entries",
         encode_file(REL::Version(1, 2, 3, 5), 8, "lib", {}),
         {problem_kind::version_mismatch, problem_kind::no_entries},
         true},
        {"cut inside the entries", cut, {problem_kind::entries_end_early}, false},
        {"an unhandled type", unhandled, {problem_kind::unhandled_type}, false},
        {"scaled by 4",
         encode_file(game, 4, "lib", std::vector<entry_t>{{100, 0x1000}, {101, 0x1004}}),
         {problem_kind::pointer_size},
         false},
        {"a size of 4 that nothing scales by", encode_file(game, 4, "lib", unscaled), {}, true},
        {"one id twice", twice, {problem_kind::duplicate_id}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto checked =
            check_file([&] { return pieces(c.file, 5); }, c.file.size(), expected_game{game, 8});
        EXPECT_EQ(kinds(checked), c.problems);
        EXPECT_EQ(checked.decoded, c.decoded);
    }
}

TEST(LibraryReader, ACountBeyondTheBytesLeftIsAFileCutShortWithoutATableForIt)
{
    auto file = encode_file(REL::Version(1, 2, 3, 4), 8, "lib",
                            std::vector<entry_t>{{100, 0x1000}, {101, 0x1008}});
    const std::uint32_t huge = 0xFFFF'FFFF;
    std::memcpy(file.data() + 31, &huge, sizeof huge); // the count: after 24 + 3 + 4 bytes
    library_reader reader(pieces(file, 64), file.size(),
                          expected_game{REL::Version(1, 2, 3, 4), 8});
    EXPECT_TRUE(reader.read_header().empty());
    // The table needs no more slots than there are bytes after the header: 4 and 1 here.
    EXPECT_EQ(reader.table_size(), 5u);
    std::vector<entry_t> table(reader.table_size());
    bool in_order = false;
    const auto found = reader.read_entries(table, in_order);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, problem_kind::entries_end_early);
    EXPECT_EQ(found->entry, 3u);
    EXPECT_EQ(found->byte, file.size());
}

// The pointer size offsets scale by is the caller's, the game's: a file scaled by 4 fits a game
// of 4-byte pointers and no other.
TEST(LibraryReader, ScaledOffsetsMustScaleByTheCallersPointerSize)
{
    const REL::Version game(1, 2, 3, 4);
    const auto file =
        encode_file(game, 4, "lib", std::vector<entry_t>{{100, 0x1000}, {101, 0x1004}});
    for (const std::uint32_t pointer_size : {4u, 8u})
    {
        SCOPED_TRACE(pointer_size);
        const auto checked = check_file([&] { return pieces(file, 7); }, file.size(),
                                        expected_game{game, pointer_size});
        EXPECT_EQ(kinds(checked), pointer_size == 4 ? std::vector<problem_kind>{}
                                                    : std::vector{problem_kind::pointer_size});
    }
}
} // namespace
