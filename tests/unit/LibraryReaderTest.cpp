#include "REL/LibraryReader.h"
#include "REL/FileCheck.h"
#include "REL/LibraryEncoder.h"

#include <gtest/gtest.h>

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
        const auto checked =
            check_file(pieces(file, 4093), size, expected_game{REL::Version(1, 2, 3, 4), 8});
        EXPECT_TRUE(checked.problems.empty());
        ASSERT_TRUE(checked.decoded);
        EXPECT_EQ(checked.entries, entries);
    }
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
        const auto checked = check_file(pieces(c.file, 5), c.file.size(), expected_game{game, 8});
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
        const auto checked =
            check_file(pieces(file, 7), file.size(), expected_game{game, pointer_size});
        EXPECT_EQ(kinds(checked), pointer_size == 4 ? std::vector<problem_kind>{}
                                                    : std::vector{problem_kind::pointer_size});
    }
}
} // namespace
