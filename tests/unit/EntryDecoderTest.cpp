#include "REL/EntryDecoder.h"
#include "REL/EntrySort.h"
#include "REL/LibraryEncoder.h"

#include "LibraryBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
using namespace library_bytes;

TEST(EntryDecoder, DecodesTheWorkedExampleIntoASortedTable)
{
    auto decoded = decode(file(kWorkedExample, 4));
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.header.format, kFormat);
    EXPECT_EQ(decoded.header.version, REL::Version(1, 10, 32, 0));
    EXPECT_STREQ(decoded.header.name, "lib");
    EXPECT_EQ(decoded.header.pointer_size, 8u);
    EXPECT_EQ(decoded.table,
              (std::vector<entry_t>{{100, 4096}, {105, 4104}, {300000, 12296}, {299997, 128}}));

    sort_entries(decoded.table);
    EXPECT_EQ(decoded.table,
              (std::vector<entry_t>{{100, 4096}, {105, 4104}, {299997, 128}, {300000, 12296}}));
}

TEST(EntryDecoder, EveryCodeDecodesAlikeAloneAndAmidRuns)
{
    for (const auto& c : kCodeCases)
    {
        for (const auto pointer_size : kPointerSizes)
        {
            const entry_t expected{c.id, c.offset + c.pointers * pointer_size};
            for (const bool alternating : {false, true})
            {
                for (const auto run : kRunsBefore)
                {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << ", pointer size " << pointer_size << ", run before "
                                 << static_cast<int>(run) << (alternating ? ", after runs" : ""));
                    std::size_t first = 0;
                    auto entries = lead(alternating, first);
                    const auto before = run == kAlone ? 0 : run;
                    append(entries, absolute(P - before, Q - before * pointer_size));
                    append(entries, usual(before));
                    append(entries, c.entry);
                    const std::size_t after = run == kAlone ? 0 : kLongRun;
                    append(entries, usual(after));
                    const auto count = static_cast<std::uint32_t>(first + 1 + before + 1 + after);

                    const auto decoded = decode(file(entries, count, pointer_size));
                    ASSERT_EQ(decoded.result, read_status::ok);
                    EXPECT_EQ(decoded.entries_result.entries, count);
                    EXPECT_EQ(decoded.entries_result.position, entries.size());
                    EXPECT_EQ(decoded.table[first + before], (entry_t{P, Q}));
                    EXPECT_EQ(decoded.table[first + before + 1], expected);
                }
            }
        }
    }
}

TEST(EntryDecoder, ScaledOffsetsDivideThePreviousOffsetAndMultiplyTheResult)
{
    // A run after offset 4100, which is a multiple of 4 but not of 8 or 12: each usual entry
    // drops the remainder, then steps one pointer. Short runs go entry by entry, long ones in bulk.
    const struct
    {
        std::uint32_t pointer_size;
        std::uint64_t first; // the first usual entry's offset
    } cases[] = {{4, 4104}, {8, 4104}, {12, 4104}, {16, 4112}};
    for (const auto& [pointer_size, first] : cases)
    {
        for (const std::size_t run : {2, 60})
        {
            SCOPED_TRACE(testing::Message() << "pointer size " << pointer_size << ", run " << run);
            auto entries = absolute(0, 4100);
            append(entries, usual(run));
            const auto decoded =
                decode(file(entries, static_cast<std::uint32_t>(1 + run), pointer_size));
            ASSERT_EQ(decoded.result, read_status::ok);
            EXPECT_EQ(decoded.table[0], (entry_t{0, 4100}));
            for (std::size_t k = 0; k < run; ++k)
            {
                ASSERT_EQ(decoded.table[1 + k], (entry_t{1 + k, first + k * pointer_size})) << k;
            }
        }
    }
}

TEST(EntryDecoder, InOrderOnlyWhileIdsRiseStrictly)
{
    constexpr auto kTop = ~std::uint64_t{0};
    // Short tables go entry by entry; the long ones, which the encoder writes as runs of 0x91 with
    // the odd entry amid them, take the bulk path.
    const struct
    {
        const char* name;
        std::vector<entry_t> entries;
        bool in_order;
    } cases[] = {
        {"first id 0", {{0, 8}, {1, 16}}, true},
        {"one id twice", {{5, 8}, {5, 16}}, false},
        {"a step back", {{7, 8}, {6, 16}}, false},
        {"a long run from id 0", rising(0, 8, 100), true},
        {"one id twice amid runs", joined({rising(1, 8, 40), rising(40, 8000, 100)}), false},
        {"a step back amid runs", joined({rising(1, 8, 40), rising(30, 8000, 100)}), false},
        {"a gap amid runs", joined({rising(1, 8, 40), rising(50, 8000, 100)}), true},
        {"ids wrap inside a run", rising(kTop - 20, 8, 120), false},
        {"ids reach the top and stop", rising(kTop - 59, 8, 60), true},
        {"ids wrap after the top", joined({rising(kTop - 59, 8, 60), rising(0, 8000, 100)}), false},
    };
    for (const auto& [name, entries, in_order] : cases)
    {
        const auto decoded = decode(encode_file({}, 8, "lib", entries));
        ASSERT_EQ(decoded.result, read_status::ok) << name;
        EXPECT_EQ(decoded.table, entries) << name;
        EXPECT_EQ(decoded.entries_result.in_order, in_order) << name;
    }
}

TEST(EntryDecoder, ScaledSaysWhetherAnyEntryScalesItsOffset)
{
    // Offsets that are no multiple of the pointer size are never scaled; after 100 of them, one
    // that the scaled form writes shorter.
    std::vector<entry_t> unscaled;
    for (std::uint64_t id = 1; id <= 100; ++id)
    {
        unscaled.push_back({id, 2 * id + 1});
    }
    const struct
    {
        const char* name;
        std::vector<entry_t> entries;
        std::uint32_t pointer_size;
        bool scaled;
    } cases[] = {
        {"odd offsets", unscaled, 8, false},
        {"a short run", rising(1, 8, 3), 8, true},
        {"a long run", rising(1, 8, 100), 8, true},
        {"one scaled entry after odd offsets", joined({unscaled, {{101, 0x7FFF8}}}), 8, true},
        {"no pointer size", rising(1, 8, 100), 0, false},
    };
    for (const auto& [name, entries, pointer_size, scaled] : cases)
    {
        const auto decoded = decode(encode_file({}, pointer_size, "lib", entries));
        ASSERT_EQ(decoded.result, read_status::ok) << name;
        EXPECT_EQ(decoded.entries_result.scaled, scaled) << name;
    }
}

TEST(EntryDecoder, AnEntryThatFailsSaysWhyWhereAndHowManyCameBefore)
{
    const struct
    {
        const char* name;
        std::vector<std::byte> entry; // the entry that fails
        std::size_t after;            // usual entries after it, where the file can go on
        std::uint32_t pointer_size;
        read_status status;
        file_field field;
    } cases[] = {
        {"no type byte", {}, 0, 8, read_status::ends_early, file_field::entry_type},
        {"inside the id", bytes({0x40, 0x01, 0x02}), 0, 8, read_status::ends_early,
         file_field::entry_id},
        {"inside the offset", bytes({0x47, 0x01, 0x02, 0x03, 0x04, 0x05}), 0, 8,
         read_status::ends_early, file_field::entry_offset},
        {"identifier code 8", bytes({0x08, 0, 0, 0, 0, 0, 0, 0, 0}), 100, 8,
         read_status::unhandled_type, file_field::entry_type},
        {"identifier code 15", bytes({0x1F, 0, 0, 0, 0, 0, 0, 0, 0}), 100, 8,
         read_status::unhandled_type, file_field::entry_type},
        {"identifier code 12, scaled", bytes({0x8C, 0, 0, 0, 0, 0, 0, 0, 0}), 100, 8,
         read_status::unhandled_type, file_field::entry_type},
        {"scaled by zero", bytes({0x91}), 100, 0, read_status::zero_pointer_size,
         file_field::entry_offset},
        // The id's payload is read before the pointer size is looked at.
        {"scaled by zero, inside the id", bytes({0x82}), 0, 0, read_status::ends_early,
         file_field::entry_id},
    };
    // After one entry, too few for the bulk path; and after a long run, which the bulk path
    // decodes, meeting a refused entry itself where the file goes on past it. Runs of 0x11, the
    // unscaled usual entry, where the pointer size is 0.
    for (const auto& c : cases)
    {
        for (const std::size_t before : {1, 100})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", after " << before);
            const auto run = c.pointer_size == 0 ? std::byte{0x11} : std::byte{0x91};
            std::vector<std::byte> entries(before, run);
            append(entries, c.entry);
            append(entries, std::vector<std::byte>(c.after, run));
            // The slots of the failing entry and of those after it must stay as they were.
            const auto decoded = decode(
                file(entries, static_cast<std::uint32_t>(before + 1 + c.after), c.pointer_size));
            ASSERT_EQ(decoded.result, c.status);
            EXPECT_EQ(decoded.entries_result.field, c.field);
            EXPECT_EQ(decoded.entries_result.position, before);
            EXPECT_EQ(decoded.entries_result.entries, before);
            EXPECT_TRUE(decoded.entries_result.in_order);
            EXPECT_EQ(decoded.table[before - 1],
                      (entry_t{before, before * (c.pointer_size == 0 ? 1 : c.pointer_size)}));
            for (std::size_t k = before; k < decoded.table.size(); ++k)
            {
                ASSERT_EQ(decoded.table[k], kUnwritten) << k;
            }
        }
    }
}

TEST(EntryDecoder, AFailureAfterADisorderStillReportsIt)
{
    // Ids 1-40, then 40 again, 41-80, then a refused entry and more.
    auto entries = usual(40);
    append(entries, bytes({0xA2, 0x00, 0x40}));
    append(entries, usual(40));
    append(entries, bytes({0x09}));
    append(entries, usual(100));
    const auto decoded = decode(file(entries, 182));
    ASSERT_EQ(decoded.result, read_status::unhandled_type);
    EXPECT_EQ(decoded.entries_result.entries, 81u);
    EXPECT_FALSE(decoded.entries_result.in_order);
}

TEST(EntryDecoder, DecodingStopsAfterTheTableIsFull)
{
    // Bytes left after the last entry, or entries the table has no room for, are not read.
    auto entries = usual(80);
    append(entries, bytes({0xFF, 0xFF}));
    const auto data = file(entries, 80);
    header_t header;
    const auto read = read_header(data, header);
    ASSERT_TRUE(read.ok());
    for (const std::size_t size : {0, 1, 30, 80})
    {
        std::vector<entry_t> table(size);
        const auto result = unpack_entries(std::span(data).subspan(read.position), header, table);
        ASSERT_TRUE(result.ok()) << size;
        EXPECT_EQ(result.entries, size);
        EXPECT_EQ(result.position, size);
        EXPECT_EQ(table, rising(1, 8, size)) << size;
    }
}
} // namespace
