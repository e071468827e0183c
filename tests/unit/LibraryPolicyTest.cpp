#include "REL/FileCheck.h"
#include "REL/LibraryEncoder.h"
#include "REL/Placement.h"

#include "HeapPeak.h"
#include "support/PeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
using namespace REL::database;
using REL::image_layout;
using REL::image_section;

// An image of headers, code, read-only data, initialised and uninitialised writable data, and
// writable sections of code.
const image_layout kImage{
    .size = 0x8000,
    .headers_size = 0x400,
    .sections = {
        {0x1000, 0x1800, pe_image::kCode | pe_image::kExecute | pe_image::kRead},
        {0x3000, 0x200, pe_image::kInitializedData | pe_image::kRead},
        {0x4000, 0x300, pe_image::kInitializedData | pe_image::kRead | pe_image::kWrite},
        {0x5000, 0x2000, pe_image::kUninitializedData | pe_image::kRead | pe_image::kWrite},
        {0x7000, 0x100, pe_image::kCode | pe_image::kExecute | pe_image::kWrite},
        // Initialised data that may execute, but no code flag; writable code with a data flag.
        {0x7100, 0x100, pe_image::kExecute | pe_image::kWrite | pe_image::kInitializedData},
        {0x7200, 0x100,
         pe_image::kCode | pe_image::kExecute | pe_image::kWrite | pe_image::kInitializedData},
    }};

TEST(Place, AFunctionLiesInCodeAndAVariableInWritableDataWholly)
{
    const struct
    {
        object_kind kind;
        std::uint64_t offset;
        std::uint64_t size;
        placement where;
    } cases[] = {
        // Functions: the code's first byte, its last 100, and a range that runs past its end.
        {object_kind::function, 0x1000, 1, placement::fits},
        {object_kind::function, 0x2800 - 100, 100, placement::fits},
        {object_kind::function, 0x2800 - 99, 100, placement::past_section_end},
        {object_kind::function, 0x2800, 1, placement::between_sections},
        {object_kind::function, 0x7000, 100, placement::fits},
        {object_kind::function, 0x10, 1, placement::in_headers},
        {object_kind::function, 0x3000, 1, placement::in_read_only_data},
        {object_kind::function, 0x4000, 1, placement::in_writable_data},
        {object_kind::function, 0x8000, 1, placement::outside_image},
        // Exactly where the headers end, in no section.
        {object_kind::function, 0x400, 1, placement::between_sections},
        {object_kind::variable, 0x400, 8, placement::between_sections},
        // Variables: either kind of writable data, whole; not code, even writable code.
        {object_kind::variable, 0x4000, 8, placement::fits},
        {object_kind::variable, 0x4300 - 8, 8, placement::fits},
        {object_kind::variable, 0x4300 - 4, 8, placement::past_section_end},
        {object_kind::variable, 0x6FF8, 8, placement::fits},
        {object_kind::variable, 0x0, 8, placement::in_headers},
        {object_kind::variable, 0x1000, 8, placement::in_code},
        {object_kind::variable, 0x7000, 8, placement::in_code},
        // Code by either flag, whatever data flag it also has.
        {object_kind::variable, 0x7100, 8, placement::in_code},
        {object_kind::variable, 0x7200, 8, placement::in_code},
        {object_kind::variable, 0x3000, 8, placement::in_read_only_data},
        {object_kind::variable, 0x7FF9, 8, placement::outside_image},
        {object_kind::variable, ~std::uint64_t{0} - 3, 8, placement::outside_image},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset << " size " << c.size);
        EXPECT_EQ(place(kImage, c.kind, c.offset, c.size), c.where);
    }
}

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

// A file of several MiB: each request is a chunk at most, the calls are few in both passes, and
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
    // Per pass: the header's six fields and a call a chunk, the last one short.
    EXPECT_LE(calls, 2 * (6 + file.size() / kChunkSize + 2));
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

TEST(CheckPublished, AShorterTableShowsAsZeroEntriesAtItsEnd)
{
    const std::vector<entry_t> whole{{1, 0x10}, {2, 0x18}, {7, 0x20}};
    EXPECT_FALSE(check_published(whole));
    EXPECT_FALSE(check_published(std::vector<entry_t>{{0, 0}}));
    // One entry short, and two or more: the tail reads {0, 0}, then {0, 0} again.
    for (const auto& short_table : {std::vector<entry_t>{{1, 0x10}, {2, 0x18}, {0, 0}},
                                    std::vector<entry_t>{{1, 0x10}, {0, 0}, {0, 0}},
                                    std::vector<entry_t>{{1, 0x10}, {2, 0x18}, {0, 0}, {0, 0}},
                                    std::vector<entry_t>{{5, 0x10}, {0, 0}, {0, 0}, {0, 0}}})
    {
        SCOPED_TRACE(short_table.size());
        const auto found = check_published(short_table);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->kind, problem_kind::published_table_short);
    }
}
} // namespace
