#include "REL/EntryDecoder.h"
#include "REL/EntryLookup.h"
#include "REL/EntrySort.h"
#include "REL/LibraryEncoder.h"
#include "REL/LibraryFileName.h"

#include "fuzz/PlainCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace REL::database;

std::vector<std::byte> bytes(std::initializer_list<unsigned> values)
{
    std::vector<std::byte> out;
    for (const auto value : values)
    {
        out.push_back(static_cast<std::byte>(value));
    }
    return out;
}

void append_u32(std::vector<std::byte>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<std::byte>(value >> (8 * i)));
    }
}

// A header in the file's layout, followed by `entries`.
std::vector<std::byte> file(std::vector<std::byte> entries, std::uint32_t count,
                            std::uint32_t pointer_size = 8, std::string name = "lib",
                            std::uint32_t format = kFormat,
                            std::array<std::uint32_t, 4> version = {1, 10, 32, 0})
{
    std::vector<std::byte> out;
    append_u32(out, format);
    for (const auto part : version)
    {
        append_u32(out, part);
    }
    append_u32(out, static_cast<std::uint32_t>(name.size()));
    for (const char c : name)
    {
        out.push_back(static_cast<std::byte>(c));
    }
    append_u32(out, pointer_size);
    append_u32(out, count);
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

const std::vector<std::byte> kWorkedExample =
    bytes({0x00, 0x64, 0,    0,    0,    0,    0,    0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, //
           0x92, 0x05,                                                                   //
           0x47, 0xE0, 0x93, 0x04, 0x00, 0x00, 0x20,                                     //
           0xE3, 0x03, 0x10, 0x00});

// A mark in every slot, to see which slots decoding wrote.
constexpr entry_t kUnwritten{0x5EED'5EED'5EED'5EED, 0xF00D'F00D'F00D'F00D};

struct Decoded
{
    header_t header;
    read_result header_result;
    read_result entries_result{.status = read_status::ends_early};
    read_status result = read_status::ends_early;
    std::vector<entry_t> table;
};

Decoded decode(const std::vector<std::byte>& data)
{
    Decoded decoded;
    decoded.header_result = read_header(data, decoded.header);
    if (decoded.header_result.ok())
    {
        decoded.table.assign(decoded.header.address_count, kUnwritten);
        decoded.entries_result = unpack_entries(
            std::span(data).subspan(decoded.header_result.position), decoded.header, decoded.table);
        decoded.result = decoded.entries_result.status;
    }
    return decoded;
}

void append(std::vector<std::byte>& out, const std::vector<std::byte>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

void append_u64(std::vector<std::byte>& out, std::uint64_t value)
{
    append_u32(out, static_cast<std::uint32_t>(value));
    append_u32(out, static_cast<std::uint32_t>(value >> 32));
}

// An entry that sets both values outright, whatever came before: id and offset as 64-bit payloads.
std::vector<std::byte> absolute(std::uint64_t id, std::uint64_t offset)
{
    std::vector<std::byte> out{std::byte{0x00}};
    append_u64(out, id);
    append_u64(out, offset);
    return out;
}

// `count` usual entries: the next id, one pointer further on.
std::vector<std::byte> usual(std::size_t count)
{
    return std::vector<std::byte>(count, std::byte{0x91});
}

TEST(AddressLibrary, DecodesTheWorkedExampleIntoASortedTable)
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

// The values each case below decodes against. The offset is a multiple of every pointer size the
// cases use, so that runs of usual entries can lead up to it.
constexpr std::uint64_t kPreviousId = 1000;
constexpr std::uint64_t kPreviousOffset = 0x6000;

struct CodeCase
{
    const char* name;
    std::vector<std::byte> entry;
    std::uint64_t id;
    // The offset expected: `offset` plus `pointers` pointer sizes, modulo 2^64.
    std::uint64_t offset;
    std::uint64_t pointers;
};

const std::uint64_t P = kPreviousId;
const std::uint64_t Q = kPreviousOffset;
const std::uint64_t kMinus = ~std::uint64_t{0}; // times a count: that many pointers back

const CodeCase kCodeCases[] = {
    // The same code for the id and the offset, unscaled, then scaled.
    {"absolute64",
     bytes({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}),
     0x0807060504030201, 0x1817161514131211, 0},
    {"next", bytes({0x11}), P + 1, Q + 1, 0},
    {"plus8", bytes({0x22, 0xFF, 0x7F}), P + 0xFF, Q + 0x7F, 0},
    {"minus8", bytes({0x33, 0xFF, 0x7F}), P - 0xFF, Q - 0x7F, 0},
    {"plus16", bytes({0x44, 0x34, 0x12, 0x78, 0x56}), P + 0x1234, Q + 0x5678, 0},
    {"minus16", bytes({0x55, 0x23, 0x01, 0x56, 0x04}), P - 0x123, Q - 0x456, 0},
    {"absolute16", bytes({0x66, 0x34, 0x12, 0xEF, 0xBE}), 0x1234, 0xBEEF, 0},
    {"absolute32", bytes({0x77, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}), 0x12345678,
     0x9ABCDEF0, 0},
    {"scaled absolute64",
     bytes({0x80, 1, 2, 3, 4, 5, 6, 7, 8, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}),
     0x0807060504030201, 0, 0x0123456789ABCDEF},
    {"scaled next", bytes({0x91}), P + 1, Q, 1},
    {"scaled plus8", bytes({0xA2, 0xFF, 0x7F}), P + 0xFF, Q, 0x7F},
    {"scaled minus8", bytes({0xB3, 0xFF, 0x7F}), P - 0xFF, Q, kMinus * 0x7F},
    {"scaled plus16", bytes({0xC4, 0x34, 0x12, 0x78, 0x56}), P + 0x1234, Q, 0x5678},
    {"scaled minus16", bytes({0xD5, 0x23, 0x01, 0x56, 0x04}), P - 0x123, Q, kMinus * 0x456},
    {"scaled absolute16", bytes({0xE6, 0x34, 0x12, 0xEF, 0xBE}), 0x1234, 0, 0xBEEF},
    {"scaled absolute32", bytes({0xF7, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}), 0x12345678,
     0, 0x9ABCDEF0},
    // Different codes for the two: each is read from its own bits, the id's payload first.
    {"absolute32 id, plus8 offset", bytes({0x27, 0x78, 0x56, 0x34, 0x12, 0x7F}), 0x12345678,
     Q + 0x7F, 0},
    {"plus8 id, absolute32 offset", bytes({0x72, 0x7F, 0x78, 0x56, 0x34, 0x12}), P + 0x7F,
     0x12345678, 0},
    {"absolute64 id, scaled minus16 offset", bytes({0xD0, 1, 2, 3, 4, 5, 6, 7, 8, 0x56, 0x04}),
     0x0807060504030201, Q, kMinus * 0x456},
    {"minus16 id, scaled absolute16 offset", bytes({0xE5, 0x23, 0x01, 0xEF, 0xBE}), P - 0x123, 0,
     0xBEEF},
    // Below zero wraps modulo 2^64, for ids, offsets and scaled offsets alike.
    {"id below zero", bytes({0x35, 0xE9, 0x03, 0xFF}), kMinus, Q - 0xFF, 0},
    {"offset below zero", bytes({0x51, 0x01, 0x60}), P + 1, kMinus, 0},
    {"scaled offset below zero", bytes({0xD1, 0xFF, 0xFF}), P + 1, Q, kMinus * 0xFFFF},
};

// Where a case's entry sits: alone after the entry that sets the previous values, in a file too
// short for the decoder's bulk path, or after a run of usual entries with kLongRun more after it,
// which leave the bulk path the room it needs to decode the entry when the pointer size is a power
// of two. A pointer size that is not one (12) never takes the bulk path, so there both placements
// go entry by entry.
constexpr std::size_t kAlone = ~std::size_t{0};
constexpr std::size_t kLongRun = 100;
constexpr std::size_t kRunsBefore[] = {kAlone, 0, 1, 7, 8, 15, 16, 17, 40};
constexpr std::uint32_t kPointerSizes[] = {4, 8, 12};

// What comes first in the file. The bulk path scans for runs in two ways, chosen by how common
// runs were in the stretch before: after nothing, or a stretch without runs, it scans where the
// next byte is a usual entry; after a stretch where entries and short runs alternate, it scans
// after every entry.
std::vector<std::byte> lead(bool alternating, std::size_t& count)
{
    std::vector<std::byte> out;
    count = 0;
    if (alternating)
    {
        for (int group = 0; group < 200; ++group)
        {
            append(out, bytes({0xA1, 0x02})); // the next id, two pointers further on
            append(out, usual(3));
            count += 4;
        }
    }
    return out;
}

TEST(AddressLibrary, EveryCodeDecodesAlikeAloneAndAmidRuns)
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

// The format's rules written out plainly, one entry after another, for the tests below to compare
// the decoder's paths with: a code's payload, little-endian, and what it does to the previous
// value.
std::vector<entry_t> plain_decode(std::span<const std::byte> entries, std::uint64_t pointer_size,
                                  std::size_t count)
{
    std::size_t at = 0;
    const auto take = [&](unsigned code, std::uint64_t previous)
    {
        std::uint64_t payload = 0;
        for (std::size_t k = 0; k < plain_codes::kPayloadSize[code]; ++k)
        {
            payload |= std::to_integer<std::uint64_t>(entries[at++]) << (8 * k);
        }
        return plain_codes::apply(code, previous, payload);
    };
    std::vector<entry_t> out;
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto type = std::to_integer<unsigned>(entries[at++]);
        id = take(type & 7, id);
        offset = (type & 0x80) != 0 ? take((type >> 4) & 7, offset / pointer_size) * pointer_size
                                    : take((type >> 4) & 7, offset);
        out.push_back({id, offset});
    }
    return out;
}

TEST(AddressLibrary, EveryBitOfEveryPayloadCountsInTheBulkPath)
{
    // Each pattern cut to a payload's width: all ones, the top bit alone, the top and bottom bits,
    // the bottom bit alone. A mask or a load one bit or one byte short changes at least one.
    constexpr std::uint64_t kPatterns[] = {~std::uint64_t{0}, std::uint64_t{1} << 63,
                                           std::uint64_t{1} << 63 | 1, 1};
    const auto payload = [](std::uint64_t pattern, unsigned code)
    {
        std::vector<std::byte> out;
        const auto width = plain_codes::kPayloadSize[code];
        if (width == 0)
        {
            return out;
        }
        // The top bit of the pattern stands for the payload's top bit.
        const auto value = width == 8 ? pattern
                                      : (pattern & ((std::uint64_t{1} << (8 * width - 1)) - 1)) |
                                            (pattern >> 63 << (8 * width - 1));
        for (std::size_t k = 0; k < width; ++k)
        {
            out.push_back(static_cast<std::byte>(value >> (8 * k)));
        }
        return out;
    };
    // Previous values near zero, where subtractions wrap, and near the top, where additions do.
    const struct
    {
        std::uint64_t id;
        std::uint64_t offset;
    } previous[] = {{0x10, 0x40}, {~std::uint64_t{0} - 0x10, ~std::uint64_t{0} - 0x3F}};
    constexpr std::size_t kBefore = 8;
    for (const std::uint32_t pointer_size : {4u, 8u})
    {
        for (const bool alternating : {false, true})
        {
            for (const auto& [id, offset] : previous)
            {
                for (const auto pattern : kPatterns)
                {
                    for (unsigned type = 0; type < 256; ++type)
                    {
                        if ((type & 0x08) != 0)
                        {
                            continue;
                        }
                        // Runs before and after the entry, so that the bulk path decodes it.
                        std::size_t first = 0;
                        auto entries = lead(alternating, first);
                        append(entries, absolute(id - kBefore, offset - kBefore * pointer_size));
                        append(entries, usual(kBefore));
                        entries.push_back(static_cast<std::byte>(type));
                        append(entries, payload(pattern, type & 7));
                        append(entries, payload(pattern, (type >> 4) & 7));
                        append(entries, usual(kLongRun));
                        const auto count = first + 1 + kBefore + 1 + kLongRun;
                        const auto decoded =
                            decode(file(entries, static_cast<std::uint32_t>(count), pointer_size));
                        ASSERT_EQ(decoded.result, read_status::ok);
                        const auto expected = plain_decode(entries, pointer_size, count);
                        const auto differs = std::mismatch(decoded.table.begin(),
                                                           decoded.table.end(), expected.begin());
                        ASSERT_TRUE(differs.first == decoded.table.end())
                            << "type 0x" << std::hex << type << ", pattern 0x" << pattern
                            << ", previous id 0x" << id << ", pointer size " << std::dec
                            << pointer_size << (alternating ? ", after runs" : "") << ": entry "
                            << differs.first - decoded.table.begin();
                    }
                }
            }
        }
    }
}

TEST(AddressLibrary, ScaledOffsetsDivideThePreviousOffsetAndMultiplyTheResult)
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

// `count` entries from (id, offset) on, each the next id one pointer further on.
std::vector<entry_t> rising(std::uint64_t id, std::uint64_t offset, std::size_t count)
{
    std::vector<entry_t> out;
    for (std::size_t k = 0; k < count; ++k)
    {
        out.push_back({id + k, offset + 8 * k});
    }
    return out;
}

std::vector<entry_t> joined(std::initializer_list<std::vector<entry_t>> parts)
{
    std::vector<entry_t> out;
    for (const auto& part : parts)
    {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST(AddressLibrary, InOrderOnlyWhileIdsRiseStrictly)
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

TEST(AddressLibrary, ScaledSaysWhetherAnyEntryScalesItsOffset)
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

TEST(AddressLibrary, HeaderKeepsLowVersionBitsAndAtMost19NameBytes)
{
    const std::string long_name(300, 'n');
    const auto decoded = decode(file(bytes({0x11}), 1, 8, long_name, kFormat, {65537, 2, 3, 4}));
    EXPECT_EQ(decoded.header.version, REL::Version(1, 2, 3, 4));
    EXPECT_EQ(std::string(decoded.header.name), std::string(19, 'n'));
    // The whole name was skipped: the entry after it decodes.
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.table, (std::vector<entry_t>{{1, 1}}));

    const auto binary = decode(file({}, 0, 8, std::string("\0\xFF\n", 3)));
    EXPECT_EQ(binary.header.name[1], '\xFF');
}

TEST(AddressLibrary, AnotherFormatStopsTheHeaderRightAfterIt)
{
    for (const std::uint32_t format : {1u, 3u})
    {
        std::vector<std::byte> data;
        append_u32(data, format); // nothing follows
        header_t header;
        const auto result = read_header(data, header);
        EXPECT_EQ(result.status, read_status::unsupported_format);
        EXPECT_EQ(header.format, format);
    }
}

TEST(AddressLibrary, AHeaderThatEndsEarlyNamesTheFieldAndWhereItBegins)
{
    // Format 0-3, version 4-19, name length 20-23, the name "lib" 24-26, pointer size 27-30,
    // address count 31-34.
    const auto whole = file({}, 0);
    const struct
    {
        std::size_t length;
        file_field field;
        std::size_t position;
    } cases[] = {
        {0, file_field::format, 0},          {3, file_field::format, 0},
        {4, file_field::version, 4},         {19, file_field::version, 4},
        {20, file_field::name_length, 20},   {23, file_field::name_length, 20},
        {24, file_field::name, 24},          {26, file_field::name, 24},
        {27, file_field::pointer_size, 27},  {30, file_field::pointer_size, 27},
        {31, file_field::address_count, 31}, {34, file_field::address_count, 31},
    };
    for (const auto& [length, field, position] : cases)
    {
        const std::vector<std::byte> cut(whole.begin(), whole.begin() + length);
        header_t header;
        const auto result = read_header(cut, header);
        EXPECT_EQ(result.status, read_status::ends_early) << length;
        EXPECT_EQ(result.field, field) << length;
        EXPECT_EQ(result.position, position) << length;
    }
    header_t header;
    const auto result = read_header(whole, header);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.position, whole.size());
    EXPECT_EQ(header.size(), whole.size());
}

TEST(AddressLibrary, AnEntryThatFailsSaysWhyWhereAndHowManyCameBefore)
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

TEST(AddressLibrary, AFailureAfterADisorderStillReportsIt)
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

TEST(AddressLibrary, DecodingStopsAfterTheTableIsFull)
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

// A decode in calls, as the plugin reads a file in chunks into a table, or a tool decodes into a
// small window: the bytes arrive in pieces cut at `cuts` (rising positions in `entries`), the
// slots are handed out `window` at a time, and the bytes of an entry that a piece's end cuts are
// kept and the next piece appended to them. The result is put together as the whole file's
// decode gives it: entries and position over all the calls.
struct Resumed
{
    read_result result;
    std::vector<entry_t> table;
    std::vector<read_result> calls;
    unpack_state state;
};

Resumed decode_in_pieces(std::span<const std::byte> entries, const header_t& header,
                         std::size_t count, const std::vector<std::size_t>& cuts,
                         std::size_t window)
{
    Resumed out;
    out.table.assign(count, kUnwritten);
    std::vector<std::byte> pending;
    std::size_t kept_from = 0; // where pending starts in `entries`
    std::size_t fed = 0;       // bytes of `entries` handed over so far
    std::size_t next_cut = 0;
    const auto feed = [&]
    {
        const auto to = next_cut < cuts.size() ? cuts[next_cut++] : entries.size();
        pending.insert(pending.end(), entries.begin() + static_cast<std::ptrdiff_t>(fed),
                       entries.begin() + static_cast<std::ptrdiff_t>(to));
        fed = to;
    };
    feed();
    for (;;)
    {
        const auto done = static_cast<std::size_t>(out.state.entries);
        const auto slots = std::span(out.table).subspan(done, std::min(window, count - done));
        auto result = unpack_entries(pending, header, slots, out.state);
        out.calls.push_back(result);
        pending.erase(pending.begin(),
                      pending.begin() + static_cast<std::ptrdiff_t>(result.position));
        kept_from += result.position;
        const bool more_slots = result.ok() && out.state.entries < count;
        const bool more_bytes = result.status == read_status::ends_early && fed < entries.size();
        if (more_bytes)
        {
            feed();
        }
        if (!more_slots && !more_bytes)
        {
            result.entries = static_cast<std::size_t>(out.state.entries);
            result.position = kept_from;
            out.result = result;
            return out;
        }
    }
}

// The result fields and table of a decode in calls against the one call's.
void expect_same_as_whole(const Resumed& resumed, const Decoded& whole)
{
    EXPECT_EQ(resumed.result.status, whole.entries_result.status);
    if (!whole.entries_result.ok())
    {
        EXPECT_EQ(resumed.result.field, whole.entries_result.field);
    }
    EXPECT_EQ(resumed.result.entries, whole.entries_result.entries);
    EXPECT_EQ(resumed.result.position, whole.entries_result.position);
    EXPECT_EQ(resumed.result.in_order, whole.entries_result.in_order);
    EXPECT_EQ(resumed.result.scaled, whole.entries_result.scaled);
    EXPECT_EQ(resumed.state.in_order, whole.entries_result.in_order);
    EXPECT_EQ(resumed.state.scaled, whole.entries_result.scaled);
    EXPECT_EQ(resumed.table, whole.table);
}

std::vector<std::byte> joined_bytes(std::initializer_list<std::vector<std::byte>> parts)
{
    std::vector<std::byte> out;
    for (const auto& part : parts)
    {
        append(out, part);
    }
    return out;
}

// Windows of one slot, of a few, about the bulk path's least, and of the whole table.
constexpr std::size_t kWindows[] = {1, 3, 33, 34, 35, ~std::size_t{0}};

TEST(AddressLibrary, AnEntryCutByAChunkEndIsDecodedOnceTheRestArrives)
{
    // Each case's entry and the cuts inside it, as bytes from its start, with the field that the
    // first piece ends inside.
    const struct
    {
        const char* name;
        std::vector<std::byte> entry;
        std::vector<std::pair<std::size_t, file_field>> cuts;
    } cases[] = {
        {"usual", bytes({0x91}), {{0, file_field::entry_type}}},
        {"absolute64 both",
         bytes({0x00, 1, 2, 3, 4, 5, 6, 7, 0x88, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x98}),
         {{0, file_field::entry_type},
          {1, file_field::entry_id},
          {8, file_field::entry_id},
          {9, file_field::entry_offset},
          {16, file_field::entry_offset}}},
        {"absolute32 id, scaled plus8 offset",
         bytes({0xA7, 0x78, 0x56, 0x34, 0x92, 0xFF}),
         {{1, file_field::entry_id}, {4, file_field::entry_id}, {5, file_field::entry_offset}}},
        {"plus16 id, minus16 offset",
         bytes({0x54, 0xFF, 0xFF, 0x01, 0x80}),
         {{2, file_field::entry_id}, {3, file_field::entry_offset}, {4, file_field::entry_offset}}},
        {"next id, absolute32 offset",
         bytes({0x71, 0xF0, 0xDE, 0xBC, 0x9A}),
         {{1, file_field::entry_offset}, {4, file_field::entry_offset}}},
        {"minus8 id, scaled absolute16 offset",
         bytes({0xE3, 0x81, 0xEF, 0xBE}),
         {{1, file_field::entry_id}, {2, file_field::entry_offset}, {3, file_field::entry_offset}}},
    };
    for (const auto& c : cases)
    {
        for (const bool alternating : {false, true})
        {
            for (const std::size_t before : {0, 5, 40})
            {
                std::size_t first = 0;
                auto entries = lead(alternating, first);
                append(entries, absolute(P, Q));
                append(entries, usual(before));
                const auto at = entries.size(); // where the entry begins
                append(entries, c.entry);
                append(entries, usual(kLongRun));
                const auto count = first + 1 + before + 1 + kLongRun;
                const auto data = file(entries, static_cast<std::uint32_t>(count));
                const auto whole = decode(data);
                ASSERT_EQ(whole.result, read_status::ok);
                const auto body = std::span(data).subspan(whole.header_result.position);
                for (const auto& [cut, field] : c.cuts)
                {
                    for (const auto window : kWindows)
                    {
                        SCOPED_TRACE(testing::Message()
                                     << c.name << ", cut at " << cut << ", " << before
                                     << " usual before" << (alternating ? ", after runs" : "")
                                     << ", window " << static_cast<std::ptrdiff_t>(window));
                        const auto resumed =
                            decode_in_pieces(body, whole.header, count, {at + cut}, window);
                        expect_same_as_whole(resumed, whole);
                        if (window >= count)
                        {
                            // One call up to the cut, one for the rest.
                            ASSERT_EQ(resumed.calls.size(), 2u);
                            const auto& cut_short = resumed.calls[0];
                            EXPECT_EQ(cut_short.status, read_status::ends_early);
                            EXPECT_EQ(cut_short.field, field);
                            EXPECT_EQ(cut_short.position, at);
                            EXPECT_EQ(cut_short.entries, first + 1 + before);
                            EXPECT_EQ(resumed.calls[1].entries, 1 + kLongRun);
                            EXPECT_EQ(resumed.calls[1].position, entries.size() - at);
                        }
                    }
                }
            }
        }
    }
}

TEST(AddressLibrary, OrderAndScalingCarryFromOneCallToTheNext)
{
    // Each body is cut once, at `cut`, where the second piece's first entry begins.
    const struct
    {
        const char* name;
        std::vector<std::byte> entries;
        std::uint32_t count;
        std::size_t cut;
        bool in_order;
        bool scaled;
    } cases[] = {
        // The file's first entry has nothing before it, even when no byte of it came at first.
        {"first id 0, nothing in the first piece", absolute(0, 8), 1, 0, true, false},
        {"first id 0, cut inside it", absolute(0, 8), 1, 5, true, false},
        {"an id repeated across the cut", joined_bytes({absolute(5, 8), bytes({0x22, 0x00, 0x08})}),
         2, 17, false, false},
        {"a step back across the cut", joined_bytes({absolute(5, 8), bytes({0x33, 0x01, 0x08})}), 2,
         17, false, false},
        {"a rise across the cut", joined_bytes({absolute(5, 8), bytes({0x22, 0x01, 0x08})}), 2, 17,
         true, false},
        {"scaled in the first piece only", joined_bytes({bytes({0x91}), absolute(9, 9)}), 2, 1,
         true, true},
        {"scaled in the second piece only", joined_bytes({absolute(9, 16), bytes({0x91})}), 2, 17,
         true, true},
        // A scaled entry decodes against the offset the first piece ended on.
        {"a scaled step from the last piece's offset",
         joined_bytes({absolute(1, 4100), bytes({0xA1, 0x02})}), 2, 17, true, true},
    };
    for (const auto& c : cases)
    {
        const auto data = file(c.entries, c.count);
        const auto whole = decode(data);
        ASSERT_EQ(whole.result, read_status::ok) << c.name;
        EXPECT_EQ(whole.entries_result.in_order, c.in_order) << c.name;
        EXPECT_EQ(whole.entries_result.scaled, c.scaled) << c.name;
        for (const auto window : kWindows)
        {
            SCOPED_TRACE(testing::Message()
                         << c.name << ", window " << static_cast<std::ptrdiff_t>(window));
            const auto body = std::span(data).subspan(whole.header_result.position);
            expect_same_as_whole(decode_in_pieces(body, whole.header, c.count, {c.cut}, window),
                                 whole);
        }
    }
}

// Payloads with their high bits set, each byte distinct, for each code.
const std::vector<std::byte> kHighPayload[8] = {
    bytes({0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}),
    {},
    bytes({0xF1}),
    bytes({0xE2}),
    bytes({0x93, 0xA4}),
    bytes({0xB5, 0xC6}),
    bytes({0xD7, 0xE8}),
    bytes({0x89, 0x9A, 0xAB, 0xBC})};

// Every type byte the decoder takes, after runs of the usual entry of changing lengths, so that
// each is met by both of the bulk path's scans and at every place in a run; `count` gets the
// number of entries.
std::vector<std::byte> every_type_amid_runs(std::size_t& count)
{
    auto out = lead(true, count);
    append(out, absolute(P, Q));
    ++count;
    for (unsigned type = 0; type < 256; ++type)
    {
        if ((type & 0x08) != 0)
        {
            continue;
        }
        const auto run = (type * 7) % 23;
        append(out, usual(run));
        out.push_back(static_cast<std::byte>(type));
        append(out, kHighPayload[type & 7]);
        append(out, kHighPayload[(type >> 4) & 7]);
        count += run + 1;
    }
    append(out, usual(kLongRun));
    count += kLongRun;
    return out;
}

TEST(AddressLibrary, AnyChunksAndWindowsGiveTheOneCallResult)
{
    std::size_t count = 0;
    const auto body = every_type_amid_runs(count);
    // The file as it is, cut short inside a run or inside an entry, and with a refused entry.
    auto cut_in_entry = body;
    const auto last = absolute(1, 2);
    cut_in_entry.insert(cut_in_entry.end(), last.begin(), last.end() - 3);
    auto refused = body;
    append(refused, bytes({0x09}));
    append(refused, usual(kLongRun));
    const struct
    {
        const char* name;
        std::vector<std::byte> entries;
        std::size_t count;
        read_status status;
    } files[] = {
        {"complete", body, count, read_status::ok},
        {"cut short in a run", std::vector<std::byte>(body.begin(), body.end() - 40), count,
         read_status::ends_early},
        {"cut short in an entry", cut_in_entry, count + 1, read_status::ends_early},
        {"refused entry", refused, count + 1 + kLongRun, read_status::unhandled_type},
    };
    for (const auto& f : files)
    {
        for (const std::uint32_t pointer_size : {8u, 12u})
        {
            const auto data = file(f.entries, static_cast<std::uint32_t>(f.count), pointer_size);
            const auto whole = decode(data);
            ASSERT_EQ(whole.result, f.status) << f.name;
            const auto entries = std::span(data).subspan(whole.header_result.position);
            for (const std::size_t chunk : {1, 2, 16, 68, 69, 300, 100000})
            {
                std::vector<std::size_t> cuts;
                for (auto at = chunk; at < entries.size(); at += chunk)
                {
                    cuts.push_back(at);
                }
                for (const auto window : kWindows)
                {
                    SCOPED_TRACE(testing::Message()
                                 << f.name << ", pointer size " << pointer_size << ", chunks of "
                                 << chunk << ", window " << static_cast<std::ptrdiff_t>(window));
                    expect_same_as_whole(
                        decode_in_pieces(entries, whole.header, f.count, cuts, window), whole);
                }
            }
        }
    }
}

TEST(AddressLibrary, TheFileNameCarriesTheVersionAndAnyStoreButSteam)
{
    EXPECT_EQ(file_name({1, 2, 3, 4}, REL::RuntimePlatform::Steam), "versionlib-1-2-3-4.bin");
    EXPECT_EQ(file_name({1, 2, 3, 4}, REL::RuntimePlatform::MicrosoftStore),
              "versionlib-1-2-3-4-1.bin");
    EXPECT_EQ(file_name({0, 65535, 10, 0}, REL::RuntimePlatform::Steam),
              "versionlib-0-65535-10-0.bin");
}

TEST(AddressLibrary, FindEntryFindsExactIdsOnly)
{
    const std::vector<entry_t> table{{100, 1}, {105, 2}, {105, 3}, {299997, 4}};
    EXPECT_EQ(find_entry(table, 100), &table[0]);
    EXPECT_EQ(find_entry(table, 105), &table[1]);
    EXPECT_EQ(find_entry(table, 299997), &table[3]);
    for (const std::uint64_t missing : {0ull, 99ull, 101ull, 299998ull, ~0ull})
    {
        EXPECT_EQ(find_entry(table, missing), nullptr) << missing;
    }
    EXPECT_EQ(find_entry({}, 100), nullptr);
}

TEST(AddressLibrary, SortEntriesOrdersByUnsignedId)
{
    std::vector<entry_t> table{{~0ull, 1}, {5, 2}, {0, 3}, {1ull << 63, 4}};
    sort_entries(table);
    EXPECT_EQ(table, (std::vector<entry_t>{{0, 3}, {5, 2}, {1ull << 63, 4}, {~0ull, 1}}));
}

// A table made of ascending runs of `length` entries: run r holds the ids first(r, 0),
// first(r, 1), ...; the runs are laid out in the order `order` gives. Offsets count the entries,
// so that each entry can be told from another with the same id.
template <class Id>
std::vector<entry_t> runs_table(std::size_t runs, std::size_t length,
                                const std::vector<std::size_t>& order, Id id)
{
    std::vector<entry_t> out;
    for (std::size_t r = 0; r < runs; ++r)
    {
        for (std::size_t k = 0; k < length; ++k)
        {
            out.push_back({id(order[r], k), out.size()});
        }
    }
    return out;
}

// 0..count-1, shuffled the same way on every machine.
std::vector<std::size_t> shuffled(std::size_t count)
{
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k)
    {
        order[k] = k;
    }
    std::uint64_t state = 12345;
    for (std::size_t k = count - 1; k > 0; --k)
    {
        state = state * 6364136223846793005 + 1442695040888963407;
        std::swap(order[k], order[(state >> 33) % (k + 1)]);
    }
    return order;
}

TEST(AddressLibrary, SortEntriesGivesTheSortedTableWhateverItsRuns)
{
    constexpr auto kTop = ~std::uint64_t{0};
    const auto in_turn = [](std::size_t count)
    {
        std::vector<std::size_t> order(count);
        for (std::size_t k = 0; k < count; ++k)
        {
            order[k] = count - 1 - k;
        }
        return order;
    };
    const struct
    {
        const char* name;
        std::vector<entry_t> table;
    } cases[] = {
        // Each run a stretch of ids of its own, as a real file's: placed in one pass.
        {"stretches, shuffled",
         runs_table(40, 50, shuffled(40), [](std::size_t r, std::size_t k) { return r * 50 + k; })},
        {"stretches, last first",
         runs_table(40, 50, in_turn(40), [](std::size_t r, std::size_t k) { return r * 50 + k; })},
        // Every run amid every other: merged, in two passes or three, or sorted when too many.
        {"three interleaved runs",
         runs_table(3, 300, {2, 0, 1}, [](std::size_t r, std::size_t k) { return k * 3 + r; })},
        {"five interleaved runs",
         runs_table(5, 300, shuffled(5), [](std::size_t r, std::size_t k) { return k * 5 + r; })},
        {"interleaved runs",
         runs_table(20, 60, shuffled(20), [](std::size_t r, std::size_t k) { return k * 20 + r; })},
        // Stretches, some of which overlap the one after.
        {"stretches that overlap", runs_table(30, 40, shuffled(30),
                                              [](std::size_t r, std::size_t k)
                                              { return r * 35 + k + (r % 3 == 0 ? 1 : 0); })},
        // Ids at the top of the range, compared unsigned.
        {"ids past 2^63",
         runs_table(24, 30, shuffled(24),
                    [](std::size_t r, std::size_t k)
                    { return kTop - 24 * 30 + (r % 2 == 0 ? r * 30 + k : k * 24 + r); })},
        // One id in two runs, and an id twice inside a run.
        {"an id in two runs",
         runs_table(20, 40, shuffled(20), [](std::size_t r, std::size_t k) { return r * 39 + k; })},
        {"an id twice in a run",
         runs_table(20, 40, shuffled(20),
                    [](std::size_t r, std::size_t k) { return r * 40 + k - (k == 7 ? 1 : 0); })},
        // Runs too short to merge, as a random table: sorted as any table.
        {"short runs",
         runs_table(300, 3, shuffled(300), [](std::size_t r, std::size_t k) { return r * 3 + k; })},
        {"one run", runs_table(1, 100, {0}, [](std::size_t, std::size_t k) { return 2 * k; })},
    };
    const auto by_id_then_offset = [](const entry_t& left, const entry_t& right)
    {
        return left.id != right.id ? left.id < right.id : left.offset < right.offset;
    };
    for (const auto& [name, table] : cases)
    {
        auto sorted = table;
        sort_entries(sorted);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const entry_t& left, const entry_t& right)
                                   { return left.id < right.id; }))
            << name;
        // The same entries; which of two with one id comes first is not defined.
        auto expected = table;
        std::sort(expected.begin(), expected.end(), by_id_then_offset);
        auto got = sorted;
        std::sort(got.begin(), got.end(), by_id_then_offset);
        EXPECT_EQ(got, expected) << name;
    }
}

TEST(AddressLibrary, EncodeWritesTheShortestFormsThatDecodeBack)
{
    const std::vector<entry_t> entries{
        {100, 4096},        {101, 4104},      {102, 4112}, // 0x91 runs
        {102, 4112},        {90, 4000},       {70000, 3},  // repeats, steps back, jumps
        {~0ull, ~0ull - 7}, {5, 0x123456789}, {6, 1},
    };
    const auto encoded = encode_file(REL::Version(1, 2, 3, 4), 8, "lib", entries);
    const auto decoded = decode(encoded);
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.header.version, REL::Version(1, 2, 3, 4));
    EXPECT_EQ(decoded.table, entries);

    // The single type byte for id + 1 and offset + one pointer size.
    const auto header_size = file({}, 0).size();
    const auto run = encode_file({}, 8, "lib", std::vector<entry_t>{{7, 64}, {8, 72}, {9, 80}});
    ASSERT_EQ(run.size(), header_size + 3 + 1 + 1);
    EXPECT_EQ(run[run.size() - 1], std::byte{0x91});
    EXPECT_EQ(run[run.size() - 2], std::byte{0x91});

    const auto unscaled = encode_file({}, 0, "", std::vector<entry_t>{{1, 8}, {2, 16}});
    EXPECT_EQ(decode(unscaled).table, (std::vector<entry_t>{{1, 8}, {2, 16}}));
}
} // namespace
